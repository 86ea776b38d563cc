// The main menu through the real terminal: hot keys, moving across the
// pull-downs, the information screens and help on an item.
#include "tests/manager/manager_session.h"

namespace kelpday::testing {
namespace {

class MenuTerminalTest : public ManagerSession {
 protected:
  void SetUp() override {
    configure();
    start();
  }
  // The selection bar is grey (PC 7) behind blue (PC 1) text.
  bool on_bar(int row, int col) const {
    const CellInfo c = t_->cell(row, col);
    return c.bg == 7 && c.fg == 4;  // ANSI numbers: blue is 4
  }
};

TEST_F(MenuTerminalTest, RightAcrossThePullDownsToExit) {
  step("d", "Delete");
  EXPECT_EQ(text(3, 7, 4), "View");
  EXPECT_TRUE(on_bar(3, 7));
  step(keys::kRight, "License");
  EXPECT_EQ(text(3, 12, 7), "License");
  EXPECT_EQ(t_->screen_text().find("Delete"), std::string::npos);
  step(keys::kRight, "Rotate");
  EXPECT_EQ(text(5, 25, 8), "View log");
  t_->send(keys::kRight);
  ASSERT_TRUE(t_->wait_for_no_text("Rotate"));
  t_->settle();
  EXPECT_TRUE(on_bar(1, 32));  // Exit, no pull-down open
  // Right on Exit goes to Config; Left comes back to Exit; Enter ends.
  t_->send(keys::kRight);
  t_->settle();
  EXPECT_TRUE(on_bar(1, 0));
  t_->send(keys::kLeft);
  t_->settle();
  EXPECT_TRUE(on_bar(1, 32));
  t_->send("\r");
  expect_clean_exit(0);
}

TEST_F(MenuTerminalTest, InformationScreensAndTheirPullDown) {
  struct Case {
    const char* key;
    const char* phrase;
    int row;  // of the item in the Info pull-down
  } cases[] = {{"l", "MIT License", 3}, {"p", "Spitfire BBS", 4}, {"v", "test version", 5}};
  step("i", "License");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phrase);
    step(c.key, c.phrase);
    EXPECT_EQ(t_->screen_text().find("Config"), std::string::npos);  // the screen covers all
    t_->send(" ");
    ASSERT_TRUE(t_->wait_for_no_text(c.phrase));
    t_->settle();
    // Back in the Info pull-down with the bar on the item.
    EXPECT_TRUE(on_bar(c.row, 12));
  }
  t_->send(keys::kEsc);
  t_->settle();
  EXPECT_TRUE(on_bar(1, 12));
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

TEST_F(MenuTerminalTest, HelpOnTheItemUnderTheBar) {
  step("f", "View log");
  t_->send(keys::kDown);
  t_->settle();
  EXPECT_TRUE(on_bar(4, 25));  // Pack
  const std::string before = t_->screen_text();
  step(keys::kF1, "[ Help ]");
  // The help window over rows 1-22.
  EXPECT_EQ(text(1, 0, 1), "\u250c");
  EXPECT_EQ(text(22, 79, 1), "\u2518");
  // Category 23, the text of Pack, from the help file beside the program.
  EXPECT_NE(t_->screen_text().find("KDYPACK"), std::string::npos) << t_->screen_text();
  t_->send(keys::kEsc);
  ASSERT_TRUE(t_->wait_for_no_text("[ Help ]"));
  t_->settle();
  EXPECT_EQ(t_->screen_text(), before);
  t_->send(keys::kEsc);
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

// Alt with a letter comes as ESC and the letter: an Alt key, which means
// nothing here, never the Esc that would end the manager. ESC O and ESC [
// alone (Alt+O, Alt+[) are no Esc either, though they begin sequences.
TEST_F(MenuTerminalTest, AltKeysAreNotEsc) {
  const std::string bar = t_->screen_text();
  for (const char* alt : {"\x1bx",
                          "\x1b"
                          "E",
                          "\x1b"
                          "d",
                          "\x1bO", "\x1b["}) {
    SCOPED_TRACE(alt + 1);
    t_->send(alt);
    t_->settle();
    ASSERT_TRUE(t_->running());
    EXPECT_EQ(t_->screen_text(), bar);
  }
  step("d", "View");
  const std::string pull_down = t_->screen_text();
  t_->send("\x1bx");
  t_->settle();
  EXPECT_EQ(t_->screen_text(), pull_down);
  // A lone Esc is still Esc: the pull-down closes, then the manager ends.
  t_->send(keys::kEsc);
  ASSERT_TRUE(t_->wait_for_no_text("View")) << t_->screen_text();
  t_->settle();
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

}  // namespace
}  // namespace kelpday::testing
