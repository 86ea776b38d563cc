#include "kit/terminal_keys.h"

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
