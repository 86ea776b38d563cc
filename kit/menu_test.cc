#include "kit/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/help.h"
#include "kit/input.h"
#include "kit/kit_test_fixture.h"
#include "kit/status.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

// The main menu of the manager, with actions that log their names.
class MenuTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    bar.top = 1;
    bar.left = 0;
    bar.bottom = 1;
    bar.right = 79;
    bar.border = 5;
    bar.attr = 0x10;
    bar.start_tag = 1;
    auto data = pulldown(2, 6, 8, 14, 6, 3);
    add(*data, 0, "View", 3, 10);
    add(*data, 1, "Edit", 4, 11);
    add(*data, 2, "Print", 5, 16);
    add(*data, 3, "Add", 6, 17);
    add(*data, 4, "Delete", 7, 18);
    auto info = pulldown(2, 11, 6, 20, 7, 9);
    add(*info, 0, "License", 9, 19);
    add(*info, 1, "Program", 10, 19);
    add(*info, 2, "Version", 11, 19);
    auto file = pulldown(2, 24, 6, 34, 8, 15);
    add(*file, 0, "Rotate", 15, 22);
    add(*file, 1, "Pack", 16, 23);
    add(*file, 2, "View log", 17, 24);
    bar.items.push_back(item(0, 0, "Config", 1, 8));
    bar.items.push_back(
        MenuItem{.col = 7, .text = "Data", .hot_key = 'D', .tag = 2, .help = 9, .submenu = data});
    bar.items.push_back(
        MenuItem{.col = 12, .text = "Info", .hot_key = 'I', .tag = 8, .help = 19, .submenu = info});
    bar.items.push_back(MenuItem{
        .col = 25, .text = "File", .hot_key = 'F', .tag = 13, .help = 21, .submenu = file});
    bar.items.push_back(MenuItem{
        .col = 32, .text = "Exit", .hot_key = 'E', .tag = 14, .help = 25, .ends_run = true});
    set_help_display([this] {
      shown_help.push_back(help_category());
      shown_tags.push_back(menu_current_tag());
    });
    help_define({.file = "kelpday.hlp", .hot_key = kKeyF1});
  }

  std::shared_ptr<Menu> pulldown(int top, int left, int bottom, int right, int width, int start) {
    auto m = std::make_shared<Menu>();
    m->top = top;
    m->left = left;
    m->bottom = bottom;
    m->right = right;
    m->border = 2;
    m->border_attr = m->attr = 0x10;
    m->orientation = MenuOrientation::kVertical;
    m->bar_width = width;
    m->start_tag = start;
    m->open_action = [] { window_shadow(); };
    return m;
  }
  MenuItem item(int row, int col, const std::string& text, int tag, int help) {
    return MenuItem{.row = row,
                    .col = col,
                    .text = text,
                    .hot_key = text[0],
                    .tag = tag,
                    .help = help,
                    .action = [this, text] {
                      ran.push_back(text);
                      ran_with_help.push_back(help_category());
                      if (during_action) during_action();
                    }};
  }
  void add(Menu& m, int row, const std::string& text, int tag, int help) {
    m.items.push_back(item(row, 0, text, tag, help));
  }
  int run(std::initializer_list<Key> script) {
    keys.add(script);
    return menu_run(bar);
  }

  Menu bar;
  std::vector<std::string> ran;
  std::vector<int> ran_with_help;
  std::vector<int> shown_help;
  std::vector<int> shown_tags;
  std::function<void()> during_action;
};

constexpr Key kD = 0x2044, kd = 0x2064, kP = 0x1950, kF = 0x2146, kx = 0x2D78;

TEST_F(MenuTest, BarDrawnWithAttributesAndSelection) {
  during_action = [this] {
    // The bar as Config's action sees it: the selection bar on Config.
    EXPECT_TRUE(screen().has(1, 0, "Config", 0x71));
    EXPECT_TRUE(screen().has(1, 7, "D", 0x17));
    EXPECT_TRUE(screen().has(1, 8, "ata", 0x10));
    EXPECT_TRUE(screen().has(1, 32, "E", 0x17));
  };
  EXPECT_EQ(run({kKeyEnter, kKeyEsc}), kEscape);
  EXPECT_EQ(ran, std::vector<std::string>{"Config"});
  EXPECT_EQ(window_count(), 0) << "the bar closes when the run ends";
}

TEST_F(MenuTest, HotKeysInEitherCase) {
  during_action = [this] {
    // The Data pull-down with its shadow, the bar on Delete.
    EXPECT_TRUE(screen().has(2, 6, "\xD6", 0x10));
    EXPECT_TRUE(screen().has(7, 7, "Delete", 0x71));
    EXPECT_TRUE(screen().has(3, 7, "V", 0x17));
    EXPECT_EQ(screen().attr(3, 15), 0x70);
  };
  run({kD, kD, kd, kKeyEsc, kKeyEsc});
  EXPECT_EQ(ran, (std::vector<std::string>{"Delete", "Delete"}));
}

TEST_F(MenuTest, HotKeySearchStartsAfterTheCurrentItem) {
  Menu m;
  m.top = 0;
  m.left = 0;
  m.bottom = 0;
  m.right = 79;
  m.border = 5;
  m.items = {item(0, 0, "Alpha", 1, 0), item(0, 10, "Apple", 2, 0), item(0, 20, "Axe", 3, 0),
             MenuItem{.col = 30, .text = "Quit", .hot_key = 'Q', .tag = 4, .ends_run = true}};
  keys.add({0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1071});
  EXPECT_EQ(menu_run(m), kOk);
  EXPECT_EQ(ran, (std::vector<std::string>{"Apple", "Axe", "Alpha", "Apple"}));
}

TEST_F(MenuTest, BarWrapsAndHomeEndGoToTheEnds) {
  // Right on Exit wraps to Config; Left on Config to Exit.
  run({kKeyEnd, kKeyRight, kKeyEnter, kKeyLeft, kKeyHome, kKeyEnter, kKeyLeft, kKeyEnter});
  EXPECT_EQ(ran, (std::vector<std::string>{"Config", "Config"}));
}

TEST_F(MenuTest, PullDownWrapsUpFromTheFirstItem) {
  run({kD, kKeyUp, kKeyEnter, kKeyDown, kKeyEnter, kKeyEnd, kKeyEnter, kKeyHome, kKeyEnter, kKeyEsc,
       kKeyEsc});
  EXPECT_EQ(ran, (std::vector<std::string>{"Delete", "View", "Delete", "View"}));
}

TEST_F(MenuTest, RightAcrossThePullDownsToExit) {
  during_action = [this] { ran.push_back("tag " + std::to_string(menu_current_tag())); };
  // Data, Right: Info opens; Right: File; Right: Exit, no pull-down; Enter ends.
  keys.add({kD, kKeyRight, kKeyEnter, kKeyRight, kKeyEnter, kKeyRight});
  keys.add(kKeyEnter);
  EXPECT_EQ(menu_run(bar), kOk);
  EXPECT_EQ(ran, (std::vector<std::string>{"License", "tag 9", "Rotate", "tag 15"}));
}

TEST_F(MenuTest, AfterExitThePullDownOfTheNextItemOpensAgain) {
  // Right to Exit (no pull-down), then Right again: Config (no pull-down),
  // Right again: Data opens by itself.
  run({kF, kKeyRight, kKeyRight, kKeyRight, kKeyEnter, kKeyEsc, kKeyEsc});
  EXPECT_EQ(ran, (std::vector<std::string>{"View"}));
}

TEST_F(MenuTest, EscInAPullDownLeavesTheBarThatOnlyMovesThen) {
  run({kD, kKeyEsc, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyEnter, kKeyEsc});
  // Data, Esc, then Right moves to Info, File, Exit, Config without opening.
  EXPECT_EQ(ran, (std::vector<std::string>{"Config"}));
}

TEST_F(MenuTest, RemembersTheItemUsedLast) {
  // Print, then Esc: the bar rests on Data; reopening the pull-down puts the
  // bar on Print again; File remembers Pack.
  during_action = [this] {
    if (ran.back() == "Print") {
      EXPECT_EQ(window_count(), 2) << "the pull-down stays open";
    }
  };
  run({kD, kP, kKeyEsc, kKeyEnter, kKeyEnter, kKeyEsc, kF, kP, kKeyEsc, kKeyLeft, kKeyRight,
       kKeyEnter, kKeyEnter, kKeyEsc, kKeyEsc});
  EXPECT_EQ(ran, (std::vector<std::string>{"Print", "Print", "Pack", "Pack"}));
  EXPECT_EQ(bar.last, 3) << "the bar rests on File";
}

TEST_F(MenuTest, HelpCategoryFollowsTheSelectionBar) {
  // F1 on Info shows 19; on Pack 23; actions run with their item's category.
  run({kKeyRight, kKeyRight, kKeyF1, kF, kKeyDown, kKeyF1, kKeyEnter, kKeyEsc, kKeyEsc});
  EXPECT_EQ(shown_help, (std::vector<int>{19, 23}));
  EXPECT_EQ(shown_tags, (std::vector<int>{8, 16}));
  EXPECT_EQ(ran_with_help, (std::vector<int>{23}));
  EXPECT_TRUE(help_stack().empty());
}

TEST_F(MenuTest, ActionsGetTheMenuWindowBackAsCurrent) {
  WindowHandle pulldown = 0;
  during_action = [&] {
    pulldown = window_current();
    window_open(10, 10, 12, 20, 0, 0x74, 0x74);  // an action that leaves a window open
  };
  keys.add({kD, kKeyEnter});
  keys.add(kKeyEsc);
  keys.add(kKeyEsc);
  menu_run(bar);
  EXPECT_NE(pulldown, 0);
  // The window the action left is still there; the menu's own are gone.
  EXPECT_EQ(window_count(), 1);
}

TEST_F(MenuTest, EscOnTheBarNeedsTheEscSwitch) {
  set_esc_enabled(false);
  keys.add({kKeyEsc, kKeyEnter});
  keys.add(kKeyEnd);
  keys.add(kKeyEnter);
  EXPECT_EQ(menu_run(bar), kOk) << "Esc did nothing; Exit ended the run";
  EXPECT_EQ(ran, std::vector<std::string>{"Config"});
}

TEST_F(MenuTest, MouseClicksChooseItems) {
  set_mouse_level(3);
  keys.click(1, 8);    // Data
  keys.click(6, 8);    // Add, row 3 of the pull-down
  keys.click(1, 26);   // File on the bar while Data is open
  keys.click(4, 26);   // Pack
  keys.click(1, 0);    // Config while File is open
  keys.click(20, 40);  // nowhere
  keys.click(1, 33);   // Exit
  EXPECT_EQ(menu_run(bar), kOk);
  EXPECT_EQ(ran, (std::vector<std::string>{"Add", "Pack", "Config"}));
}

TEST_F(MenuTest, LettersWithoutAnItemDoNothing) {
  run({kx, kD, kx, kKeyEnter, kKeyEsc, kKeyEsc});
  EXPECT_EQ(ran, (std::vector<std::string>{"View"}));
}

}  // namespace
}  // namespace kelpday::kit
