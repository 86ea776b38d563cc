#include "kit/help.h"

#include <gtest/gtest.h>

#include "kit/cursor.h"
#include "kit/input.h"
#include "kit/kit_test_fixture.h"
#include "kit/status.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

using HelpTest = KitTest;

TEST_F(HelpTest, DefineUpperCasesTheFileName) {
  EXPECT_FALSE(help_defined());
  EXPECT_EQ(help_define({.file = "kelpday.hlp", .hot_key = kKeyF1, .window_attr = 0x1b}), kOk);
  EXPECT_TRUE(help_defined());
  EXPECT_EQ(help_definition().file, "KELPDAY.HLP");
  EXPECT_EQ(help_definition().window_attr, 0x1b);
}

TEST_F(HelpTest, StackHoldsTwentyAndPopTakesTheCategoryBack) {
  for (int i = 1; i <= kHelpStackSize; ++i) {
    help_set_category(i);
    ASSERT_EQ(help_push(), kOk) << i;
  }
  // 99 is never stacked, so a pop that did not restore the category would show.
  help_set_category(99);
  EXPECT_NE(help_push(), kOk) << "the 21st is refused";
  EXPECT_EQ(help_stack().size(), 20u);
  for (int i = kHelpStackSize; i >= 1; --i) {
    ASSERT_EQ(help_pop(), kOk);
    EXPECT_EQ(help_category(), i);
  }
  EXPECT_NE(help_pop(), kOk);
  EXPECT_EQ(help_category(), 1) << "an empty stack leaves the category";
}

TEST_F(HelpTest, CategoryToShow) {
  EXPECT_EQ(help_category_to_show(), 0);
  // Builds the stack 0, 12, 0 with a current category of 0, so the search has to pass the zero on
  // top.
  help_set_category(0);
  help_push();
  help_set_category(12);
  help_push();
  help_set_category(0);
  help_push();
  EXPECT_EQ(help_category_to_show(), 12) << "the topmost nonzero entry";
  help_set_category(7);
  EXPECT_EQ(help_category_to_show(), 7);
}

TEST_F(HelpTest, HotKeyRunsTheDisplayWithHotKeysSuspended) {
  help_define({.hot_key = kKeyF1});
  std::vector<Key> inside;
  set_help_display([&] {
    EXPECT_TRUE(hot_keys_suspended());
    EXPECT_TRUE(esc_enabled());
    inside.push_back(read_key());  // F1 here is a plain key
    help_set_category(30);
    set_esc_enabled(false);
    window_open(3, 8, 21, 71, 0, 0x1b, 0x1b);
    window_close();
    cursor_hide();
  });
  help_set_category(13);
  set_esc_enabled(false);
  cursor_show();
  keys.add({kKeyF1, kKeyF1, kKeyEnter});
  EXPECT_EQ(read_key(), kKeyEnter) << "F1 is not passed on";
  EXPECT_EQ(inside, std::vector<Key>{kKeyF1});
  EXPECT_EQ(help_category(), 13);
  EXPECT_FALSE(esc_enabled());
  EXPECT_TRUE(cursor_visible());
  EXPECT_FALSE(hot_keys_suspended());
}

TEST_F(HelpTest, SecondHotKeyRunsTheDisplayToo) {
  const Key kCtrlBackslash = bios_char_key(0x1C);  // 0x2B1C
  help_define({.hot_key = kKeyF1, .alt_hot_key = kCtrlBackslash});
  int shown = 0;
  set_help_display([&] { ++shown; });
  keys.add({kCtrlBackslash, kKeyF1, 'x'});
  EXPECT_EQ(read_key(), 'x');
  EXPECT_EQ(shown, 2);
}

TEST_F(HelpTest, WithoutADisplayF1IsSwallowed) {
  // The key is already taken when help_show() finds no display, so the read goes on to Esc.
  help_define({.hot_key = kKeyF1});
  keys.add({kKeyF1, kKeyEsc});
  EXPECT_EQ(read_key(), kKeyEsc);
}

TEST_F(HelpTest, WithoutADefinitionF1IsAKey) {
  set_help_display([] { FAIL() << "no hot key is installed"; });
  keys.add(kKeyF1);
  EXPECT_EQ(read_key(), kKeyF1);
}

TEST_F(HelpTest, DisplaySeesTheMouseInKeyMode) {
  help_define({.hot_key = kKeyF1});
  // Not a valid level, so a display that did not run would show.
  int level = -1;
  set_help_display([&] { level = mouse_level(); });
  set_mouse_level(3);
  keys.add({kKeyF1, kKeyEnter});
  read_key();
  EXPECT_EQ(level, 1);
  EXPECT_EQ(mouse_level(), 3);
}

}  // namespace
}  // namespace kelpday::kit
