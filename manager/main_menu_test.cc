#include "manager/main_menu.h"

#include <gtest/gtest.h>

#include "kit/help.h"
#include "kit/status.h"
#include "kit/window.h"
#include "manager/manager_fixture.h"

namespace kelpday {
namespace {

using kit::Key;
using kit::kKeyDown;
using kit::kKeyEnd;
using kit::kKeyEnter;
using kit::kKeyEsc;
using kit::kKeyF1;
using kit::kKeyHome;
using kit::kKeyLeft;
using kit::kKeyRight;
using kit::kKeyUp;

class MainMenuTest : public testing::ManagerTest {
 protected:
  // Each action notes its name and the help category saved for it.
  MainMenuActions recording_actions() {
    auto note = [this](const char* name) {
      return [this, name] {
        ran_.push_back(name);
        saved_help_.push_back(kit::help_stack().empty() ? -1 : kit::help_stack().back());
      };
    };
    return {.config = note("config"),
            .view = note("view"),
            .edit = note("edit"),
            .print = note("print"),
            .add = note("add"),
            .remove = note("delete"),
            .preview = note("preview"),
            .license = note("license"),
            .program = note("program"),
            .version = note("version"),
            .rotate = note("rotate"),
            .pack = note("pack"),
            .view_log = note("view log"),
            .history = note("history")};
  }
  int run_menu() {
    kit::Menu bar = build_main_menu(recording_actions());
    return kit::menu_run(bar);
  }
  void add_keys(std::initializer_list<Key> keys) {
    for (Key k : keys) keys_.add(k);
  }
  std::string text(int row, int col, int len) const {
    return screen_row(row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(len));
  }

  std::vector<std::string> ran_;
  std::vector<int> saved_help_;
};

TEST_F(MainMenuTest, BarItemsAndAttributes) {
  // The bar's window exists only while the menu runs, so it has to be examined from inside the key
  // script.
  keys_.then([&] {
    const kit::Window* w = kit::window_info();
    EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(1, 0, 1, 79));
    EXPECT_EQ(w->border, 5);
    EXPECT_EQ(w->attr, 0x10);
    EXPECT_EQ(text(1, 0, 36), "Config Data Info         File   Exit");
    // The bar on Config, as wide as its text; hot keys in 0x17.
    for (int c = 0; c < 6; ++c) EXPECT_EQ(attr(1, c), 0x71) << c;
    EXPECT_EQ(attr(1, 6), 0x10);
    // Config's own hot key at column 0 is left out, as the selection bar covers it with 0x71.
    for (int c : {7, 12, 25, 32}) {
      EXPECT_EQ(attr(1, c), 0x17) << c;
      EXPECT_EQ(attr(1, c + 1), 0x10) << c;
    }
    EXPECT_EQ(attr(1, 79), 0x10);
  });
  keys_.add(kKeyEsc);
  EXPECT_EQ(run_menu(), kit::kEscape);
  EXPECT_TRUE(ran_.empty());
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(MainMenuTest, PullDownsWindowsItemsAndBars) {
  struct Case {
    Key key;
    int top, left, bottom, right, bar_width;
    std::vector<std::string> items;
  } cases[] = {
      {'D', 2, 6, 9, 15, 7, {"View", "Edit", "Print", "Add", "Delete", "Preview"}},
      {'I', 2, 11, 6, 20, 7, {"License", "Program", "Version"}},
      {'F', 2, 24, 7, 34, 8, {"Rotate", "Pack", "View log", "History"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.key));
    keys_.add(c.key);
    keys_.then([&] {
      const kit::Window* w = kit::window_info();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right),
                std::tie(c.top, c.left, c.bottom, c.right));
      EXPECT_EQ(w->border, 2);
      EXPECT_EQ(w->border_attr, 0x10);
      EXPECT_EQ(w->attr, 0x10);
      EXPECT_TRUE(w->shadow);
      EXPECT_EQ(w->shadow_attr, 0x70);
      for (std::size_t i = 0; i < c.items.size(); ++i) {
        const int row = c.top + 1 + static_cast<int>(i);
        EXPECT_EQ(text(row, c.left + 1, static_cast<int>(c.items[i].size())), c.items[i]);
      }
      // The first item carries the bar at the pull-down's fixed width.
      for (int k = 0; k < c.bar_width; ++k) EXPECT_EQ(attr(c.top + 1, c.left + 1 + k), 0x71) << k;
      EXPECT_EQ(attr(c.top + 1, c.left + 1 + c.bar_width), 0x10);
      EXPECT_EQ(attr(c.top + 2, c.left + 1), 0x17);
      EXPECT_EQ(attr(c.top + 2, c.left + 2), 0x10);
    });
    add_keys({kKeyEsc, kKeyEsc});
    EXPECT_EQ(run_menu(), kit::kEscape);
  }
}

TEST_F(MainMenuTest, KeysChooseItems) {
  const Key kEsc = kKeyEsc;
  struct Case {
    const char* what;
    std::vector<Key> keys;  // up to the end of the run
    std::vector<std::string> ran;
  } cases[] = {
      {"D then D runs Delete", {'D', 'D', kEsc, kEsc}, {"delete"}},
      {"d then d runs it too", {'d', 'd', kEsc, kEsc}, {"delete"}},
      {"Enter on Config", {kKeyEnter, kEsc}, {"config"}},
      {"C on the bar", {'c', kEsc}, {"config"}},
      {"Up on View wraps to Preview", {'D', kKeyUp, kKeyEnter, kEsc, kEsc}, {"preview"}},
      {"Preview's letter is its r", {'D', 'R', 'r', kEsc, kEsc}, {"preview", "preview"}},
      {"Right on Exit goes to Config", {kKeyEnd, kKeyRight, kKeyEnter, kEsc}, {"config"}},
      {"Down opens the pull-down",
       {kKeyRight, kKeyDown, kKeyDown, kKeyEnter, kEsc, kEsc},
       {"edit"}},
      {"End and Home in a pull-down",
       {'F', kKeyEnd, kKeyEnter, kKeyHome, kKeyEnter, kEsc, kEsc},
       {"history", "rotate"}},
      {"Up on Rotate wraps to History", {'F', kKeyUp, kKeyEnter, kEsc, kEsc}, {"history"}},
      {"Info items", {'I', 'l', 'p', 'v', kEsc, kEsc}, {"license", "program", "version"}},
      {"File items",
       {'f', 'r', 'p', 'v', 'h', 'H', kEsc, kEsc},
       {"rotate", "pack", "view log", "history", "history"}},
      {"Data items", {'D', 'v', 'e', 'p', 'a', kEsc, kEsc}, {"view", "edit", "print", "add"}},
      {"the letter of the current item comes last",
       {'F', 'V', 'V', kEsc, kEsc},
       {"view log", "view log"}},
      {"Left from Data rests on Config", {'D', kKeyLeft, kKeyEnter, kEsc}, {"config"}},
      {"Esc in a pull-down, then Right only moves",
       {'D', kEsc, kKeyRight, kKeyEnter, 'P', kEsc, kEsc},
       {"program"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ran_.clear();
    for (Key k : c.keys) keys_.add(k);
    EXPECT_EQ(run_menu(), kit::kEscape);
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(ran_, c.ran);
  }
}

// With a pull-down open, Right closes it and opens the neighbour's, seen by the left edge going
// from 6 to 11 to 24. Exit has no pull-down, so the last Right leaves the bar alone.
TEST_F(MainMenuTest, RightAcrossThePullDownsToExit) {
  add_keys({'D', kKeyRight});
  keys_.then([&] { EXPECT_EQ(kit::window_info()->left, 11); });
  keys_.add(kKeyRight);
  keys_.then([&] { EXPECT_EQ(kit::window_info()->left, 24); });
  keys_.add(kKeyRight);
  keys_.then([&] {
    EXPECT_EQ(kit::window_count(), 1);  // the bar alone, on Exit
    EXPECT_EQ(kit::menu_current_tag(), 14);
    EXPECT_EQ(kit::help_category(), 25);
  });
  keys_.add(kKeyEnter);
  EXPECT_EQ(run_menu(), 0);
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(MainMenuTest, ActionsReturnToTheirPullDown) {
  // After Print the Data pull-down is still open on Print; Esc leaves the
  // bar on Data.
  add_keys({'D', 'P'});
  // Tag 5 is Print: the action ran and the menu came back to the same item rather than to the
  // first one, tag 3.
  keys_.then([&] {
    EXPECT_EQ(kit::window_info()->left, 6);
    EXPECT_EQ(kit::menu_current_tag(), 5);
  });
  keys_.add(kKeyEsc);
  keys_.then([&] {
    EXPECT_EQ(kit::window_count(), 1);
    EXPECT_EQ(kit::menu_current_tag(), 2);
  });
  // Reopening File after Pack puts the bar on Pack.
  add_keys({'F', 'P', kKeyEsc, 'F'});
  // Tag 16 is Pack. A pull-down that forgot its place would open on its start tag, 15, which is
  // Rotate.
  keys_.then([&] { EXPECT_EQ(kit::menu_current_tag(), 16); });
  add_keys({kKeyEsc, 'E'});
  EXPECT_EQ(run_menu(), 0);
  EXPECT_EQ(ran_, (std::vector<std::string>{"print", "pack"}));
  // Each action ran with the item's category saved on the stack.
  EXPECT_EQ(saved_help_, (std::vector<int>{16, 23}));
}

TEST_F(MainMenuTest, HelpCategoryFollowsTheBar) {
  struct Case {
    std::vector<Key> keys;
    int category;
    bool pull_down_open;
  } cases[] = {
      {{}, 8, false},
      {{kKeyRight}, 9, false},
      {{kKeyRight, kKeyRight}, 19, false},
      {{kKeyRight, kKeyRight, kKeyRight}, 21, false},
      {{kKeyEnd}, 25, false},
      {{'D'}, 10, true},
      {{'D', kKeyDown}, 11, true},
      {{'D', kKeyDown, kKeyDown}, 16, true},
      {{'D', kKeyDown, kKeyDown, kKeyDown}, 17, true},
      {{'D', kKeyEnd, kKeyUp}, 18, true},
      {{'D', kKeyEnd}, 26, true},
      {{'I', kKeyDown}, 19, true},
      {{'F'}, 22, true},
      {{'F', kKeyDown}, 23, true},
      {{'F', kKeyEnd, kKeyUp}, 24, true},
      {{'F', kKeyEnd}, 27, true},
  };
  int shown = -1;
  kit::help_define({.file = "KELPDAY.HLP", .hot_key = kKeyF1});
  kit::set_help_display([&] { shown = kit::help_category_to_show(); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    for (Key k : c.keys) keys_.add(k);
    keys_.then([&] { EXPECT_EQ(kit::help_category(), c.category); });
    keys_.add(kKeyF1);
    if (c.pull_down_open) keys_.add(kKeyEsc);
    keys_.add(kKeyEsc);
    shown = -1;
    EXPECT_EQ(run_menu(), kit::kEscape);
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(shown, c.category);
  }
}

TEST_F(MainMenuTest, ExitAndEscEndTheRun) {
  struct Case {
    std::vector<Key> keys;
    int result;
  } cases[] = {{{kKeyEsc}, kit::kEscape},
               {{'E'}, 0},
               {{'e'}, 0},
               {{kKeyEnd, kKeyEnter}, 0},
               {{'I', kKeyEsc, kKeyEsc}, kit::kEscape}};
  for (const Case& c : cases) {
    for (Key k : c.keys) keys_.add(k);
    EXPECT_EQ(run_menu(), c.result);
    EXPECT_TRUE(keys_.done());
    EXPECT_TRUE(ran_.empty());
  }
}

}  // namespace
}  // namespace kelpday
