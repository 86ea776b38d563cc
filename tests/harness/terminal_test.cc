// The harness against programs whose output is known: the shell's printf.
#include "tests/harness/terminal.h"

#include <gtest/gtest.h>

#include "tests/harness/keys.h"

namespace kelpday::testing {
namespace {

TEST(TerminalTest, ReadsTextColoursAndExitStatus) {
  Terminal t(
      {"/bin/sh", "-c", "printf 'plain\\n\\033[1;33;44mYB\\033[0m \\342\\225\\224'; exit 3"});
  EXPECT_EQ(t.wait_exit(), 3);
  EXPECT_EQ(t.row(0).substr(0, 5), "plain");
  CellInfo y = t.cell(1, 0);
  EXPECT_EQ(y.ch, U'Y');
  EXPECT_EQ(y.fg, 3);
  EXPECT_EQ(y.bg, 4);
  EXPECT_TRUE(y.bold);
  EXPECT_EQ(t.cell(1, 2).bg, -1);
  EXPECT_EQ(t.cell(1, 3).ch, U'\u2554');
  EXPECT_EQ(t.row(1).substr(0, 3), "YB ");
}

TEST(TerminalTest, TypedKeysReachTheProgram) {
  // Raw mode has to be set before "ready" is printed: a key sent earlier would be echoed and held
  // back until a newline. head takes exactly the three bytes of F1.
  Terminal t({"/bin/sh", "-c", "stty raw -echo; printf ready; head -c 3 | od -An -tx1; sleep 1"});
  ASSERT_TRUE(t.wait_for_text("ready"));
  t.send(keys::kF1);
  EXPECT_TRUE(t.wait_for_text("1b 4f 50"));
}

TEST(TerminalTest, SizeAndResizeReachTheProgram) {
  // The trap is installed before the first size is printed, so the resize cannot come too early. A
  // shell runs a trap only after its foreground command ends, hence the sleep in the background:
  // wait is interrupted at once.
  Terminal t({"/bin/sh", "-c", "trap 'stty size; exit 0' WINCH; stty size; sleep 5 & wait"});
  ASSERT_TRUE(t.wait_for_text("25 80"));
  t.resize(30, 100);
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_NE(t.screen_text().find("30 100"), std::string::npos);
}

TEST(TerminalTest, AlternateScreenAndCursorVisibility) {
  // The sleep keeps the program on the alternate screen while it is examined; "main" stays behind
  // on the normal one.
  Terminal t({"/bin/sh", "-c", "printf 'main\\033[?1049h\\033[?25lalt'; sleep 5"});
  ASSERT_TRUE(t.wait_for_text("alt"));
  EXPECT_TRUE(t.alt_screen());
  EXPECT_FALSE(t.cursor_visible());
  EXPECT_EQ(t.screen_text().find("main"), std::string::npos);
}

}  // namespace
}  // namespace kelpday::testing
