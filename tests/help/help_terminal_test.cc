// The help window in a real terminal: F1 and Ctrl-\ over a screen, the
// shipped help texts, a cross-reference followed, Esc back to the screen as
// it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "help/help_fixture.h"
#include "platform/scratch_dir.h"
#include "tests/harness/keys.h"
#include "tests/harness/terminal.h"

namespace kelpday::testing {
namespace {

constexpr const char* kCtrlBackslash = "\x1c";
const std::string kBox = "\u2500";  // the border's horizontal line

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

int find_row(const Terminal& t, const std::string& text) {
  for (int r = 0; r < 25; ++r) {
    if (t.row(r).find(text) != std::string::npos) return r;
  }
  return -1;
}

class HelpTerminalTest : public ::testing::Test {
 protected:
  // The demo screen with the shipped help file in the current directory,
  // under a lower-case name as a DOS disk may give it.
  std::unique_ptr<Terminal> start(int category) {
    dir_.write("kelpday.hlp", read_whole_file(KELPDAY_HELP_FILE));
    auto t =
        std::make_unique<Terminal>(std::vector<std::string>{HELP_DEMO, std::to_string(category)},
                                   TerminalOptions{.cwd = dir_.path(), .env = {}});
    EXPECT_TRUE(t->wait_for_text("q to quit."));
    t->settle();
    return t;
  }
  ScratchDir dir_;
};

TEST_F(HelpTerminalTest, HelpKeysShowTheCategoryAndEscRestoresTheScreen) {
  for (const char* key : {keys::kF1, kCtrlBackslash}) {
    SCOPED_TRACE(key == keys::kF1 ? "F1" : "Ctrl-\\");
    auto t = start(24);
    const std::string before = t->screen_text();
    t->send(key);
    ASSERT_TRUE(t->wait_for_text("[ Help ]"));
    ASSERT_TRUE(t->wait_for_text("Shows the log file KELPDAY.LOG."));
    t->settle();
    EXPECT_EQ(t->row(1).substr(0, 6), "\u250c" + kBox);
    EXPECT_NE(t->row(2).find(" View Log"), std::string::npos);
    EXPECT_EQ(t->row(22), "\u2514" + repeat(kBox, 78) + "\u2518");  // a single page
    EXPECT_FALSE(t->cursor_visible());
    // Help text in light cyan on blue, as the window.
    CellInfo c = t->cell(2, 2);
    EXPECT_EQ(c.ch, U'V');
    EXPECT_EQ(c.bg, t->cell(2, 0).bg);
    EXPECT_NE(c.bg, t->cell(23, 0).bg);

    t->send(keys::kEsc);
    ASSERT_TRUE(t->wait_for_no_text("[ Help ]"));
    t->settle();
    EXPECT_EQ(t->screen_text(), before);
    // The screen goes on reading its keys.
    t->send("x");
    EXPECT_TRUE(t->wait_for_text("key 2d78"));
    t->send("q");
    EXPECT_EQ(t->wait_exit(), 0);
  }
}

TEST_F(HelpTerminalTest, CrossReferenceFollowedAndPagesTurned) {
  auto t = start(9);  // the Data menu: its first cross-reference is View
  const std::string before = t->screen_text();
  t->send(keys::kF1);
  ASSERT_TRUE(t->wait_for_text("The Data menu holds"));
  t->settle();
  // The bar on the first reference, the others in their own colour.
  const int row = find_row(*t, "   View     Show the records");
  ASSERT_GT(row, 1);
  CellInfo bar = t->cell(row, 4), ref = t->cell(row + 1, 4), text = t->cell(row, 13);
  EXPECT_EQ(bar.ch, U'V');
  EXPECT_EQ(ref.ch, U'E');
  EXPECT_EQ(text.ch, U'S');
  EXPECT_NE(bar.bg, ref.bg);
  EXPECT_EQ(ref.bg, text.bg);
  EXPECT_NE(ref.fg, text.fg);

  t->send("p");  // first letter: the bar moves to Print
  t->settle();
  EXPECT_EQ(t->cell(row + 2, 4).bg, bar.bg);
  EXPECT_EQ(t->cell(row, 4).bg, ref.bg);
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_text("Prints the summary of every record"));

  t->send(keys::kEsc);
  ASSERT_TRUE(t->wait_for_no_text("[ Help ]"));
  t->settle();
  EXPECT_EQ(t->screen_text(), before);

  // The Rotate form's help has two pages.
  t->send("q");
  EXPECT_EQ(t->wait_exit(), 0);
  auto u = start(12);
  u->send(keys::kF1);
  ASSERT_TRUE(u->wait_for_text("Rotate Record"));
  u->settle();
  EXPECT_NE(u->row(22).find(repeat(kBox, 5) + "PgDn"), std::string::npos);
  u->send(keys::kPgDn);
  ASSERT_TRUE(u->wait_for_text("Rotate Record: how it runs"));
  u->settle();
  EXPECT_NE(u->row(22).find(repeat(kBox, 5) + "PgUp"), std::string::npos);
  u->send(keys::kEsc);
  ASSERT_TRUE(u->wait_for_no_text("[ Help ]"));
  u->send("q");
  EXPECT_EQ(u->wait_exit(), 0);
}

}  // namespace
}  // namespace kelpday::testing
