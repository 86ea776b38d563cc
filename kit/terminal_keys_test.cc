#include "kit/terminal_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace kelpday::kit {
namespace {

class TerminalKeysTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(fds_), 0); }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void type(const std::string& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void hang_up() {
    close(fds_[1]);
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(TerminalKeysTest, SequencesAndALoneEsc) {
  TerminalKeys keys(fds_[0]);
  type("\x1b[A\x1bOkq\x1b");
  EXPECT_EQ(keys.next().key, kKeyUp);
  EXPECT_EQ(keys.next().key, kKeyGreyPlus);
  EXPECT_EQ(keys.next().key, bios_char_key('q'));
  EXPECT_EQ(keys.next().key, kKeyEsc) << "nothing follows the ESC";
}

TEST_F(TerminalKeysTest, DropTypedAhead) {
  TerminalKeys keys(fds_[0]);
  type("abc\x1b[B");
  keys.drop_typed_ahead();
  type("z");
  EXPECT_EQ(keys.next().key, bios_char_key('z'));
}

TEST_F(TerminalKeysTest, SignalsThatCameBeforeTheWaitAreSeen) {
  int wake[2];
  ASSERT_EQ(pipe2(wake, O_NONBLOCK), 0);
  TerminalKeys keys(fds_[0]);
  keys.wake_fd = wake[0];
  // calls: how often on_signal ran; it hands out Ctrl-Break on call `fire`.
  int calls = 0, fire = 0;
  keys.on_signal = [&](Event& e) {
    if (++calls != fire) return false;
    e = Event{.key = kKeyCtrlBreak};
    return true;
  };
  struct Case {
    const char* what;
    int fire;        // on_signal call that has an event
    bool wake_byte;  // the handler's byte is in the pipe
  } cases[] = {
      {"flag set before the wait", 1, false},
      {"byte written while the wait began", 2, true},
  };
  for (const Case& c : cases) {
    calls = 0;
    fire = c.fire;
    if (c.wake_byte) {
      ASSERT_EQ(write(wake[1], "s", 1), 1);
    }
    type("x");
    EXPECT_EQ(keys.next().key, kKeyCtrlBreak) << c.what;
    EXPECT_EQ(keys.next().key, bios_char_key('x')) << c.what;
  }
  // A byte drained with the keys typed ahead leaves the flag to the next wait.
  calls = 0;
  fire = 1;
  ASSERT_EQ(write(wake[1], "s", 1), 1);
  type("abc");
  keys.drop_typed_ahead();
  type("z");
  EXPECT_EQ(keys.next().key, kKeyCtrlBreak);
  EXPECT_EQ(keys.next().key, bios_char_key('z'));
  close(wake[0]);
  close(wake[1]);
}

TEST_F(TerminalKeysTest, WhileHeldKeysAreDroppedAndCtrlBreakWaitsForTheEnd) {
  struct Case {
    const char* what;
    std::string typed;  // while held
    bool ctrl_break;    // handed out first once the hold ends
  } cases[] = {
      {"keys, sequences, a mouse press", "ab\r\x1b[A\x1bx\x1b[<0;5;5M", false},
      {"Ctrl-C among them", "a\x03\r", true},
  };
  for (const Case& c : cases) {
    TerminalKeys keys(fds_[0]);
    bool held = true;
    int waits = 0;
    keys.hold = [&] { return held; };
    // The first wait finds the keys typed while held; before the second one
    // the terminal has grown again (the session takes the resize here), and
    // then z is typed.
    keys.on_signal = [&](Event&) {
      if (++waits == 2) {
        held = false;
        type("z");
      }
      return false;
    };
    type(c.typed);
    if (c.ctrl_break) {
      EXPECT_EQ(keys.next().key, kKeyCtrlBreak) << c.what;
    }
    const Event e = keys.next();
    EXPECT_EQ(e.key, bios_char_key('z')) << c.what;
    EXPECT_FALSE(e.mouse) << c.what;
  }
}

TEST_F(TerminalKeysTest, EndOfInputHangsUp) {
  TerminalKeys keys(fds_[0]);
  int hangups = 0;
  keys.on_hangup = [&] { ++hangups; };
  type("x");
  hang_up();
  EXPECT_EQ(keys.next().key, bios_char_key('x'));
  EXPECT_EQ(keys.next().key, kKeyEsc);
  EXPECT_EQ(hangups, 1);
}

}  // namespace
}  // namespace kelpday::kit
