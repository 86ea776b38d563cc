#include "kit/error_popup.h"

#include <gtest/gtest.h>

#include "kit/cursor.h"
#include "kit/help.h"
#include "kit/input.h"
#include "kit/kit_test_fixture.h"
#include "kit/status.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

class ErrorPopupTest : public KitTest {
 protected:
  // Runs the popup and records the box that its display showed while it
  // waited (taken when the key is read).
  struct Box {
    // Stays at -1 when the callback never runs, so a popup that did not wait fails the comparison.
    int top = -1, left = -1, bottom = -1, right = -1;
  };
  Box popup(int row, int col, const std::string& message) {
    cursor_set(row, col);
    Box box;
    help_define({.hot_key = kKeyF1});
    set_help_display([&] {
      const Window* w = window_info();
      box = {w->top, w->left, w->bottom, w->right};
    });
    keys.add({kKeyF1, kKeyEnter});
    EXPECT_EQ(error_popup(message), kOk);
    return box;
  }
};

// The cases sit on both switches: row 20 still puts the box below, at 22, while 21 puts it above,
// at 17. The 28-column box keeps column 52 and is pulled back from 53.
TEST_F(ErrorPopupTest, Geometry) {
  struct Case {
    int row, col;
    std::string message;
    int top, left, bottom, right;
  } cases[] = {
      {10, 5, "Check your Printer.", 12, 5, 14, 27},
      {22, 5, "Check your Printer.", 18, 5, 20, 27},
      {20, 0, "Check your Printer.", 22, 0, 24, 22},
      {21, 0, "Check your Printer.", 17, 0, 19, 22},
      {3, 70, "No Records in Data File.", 5, 52, 7, 79},
      {3, 52, "No Records in Data File.", 5, 52, 7, 79},
      {3, 53, "No Records in Data File.", 5, 52, 7, 79},
  };
  for (const Case& c : cases) {
    kit_reset();
    kit_state().keys = &keys;
    Box b = popup(c.row, c.col, c.message);
    EXPECT_EQ(b.top, c.top) << c.row << "," << c.col;
    EXPECT_EQ(b.left, c.left) << c.row << "," << c.col;
    EXPECT_EQ(b.bottom, c.bottom) << c.row << "," << c.col;
    EXPECT_EQ(b.right, c.right) << c.row << "," << c.col;
  }
}

TEST_F(ErrorPopupTest, ContentsAttributesAndBell) {
  window_open(0, 0, 24, 79, 5, 0x71, 0x71);
  // Taken over a filled window, so the later comparison shows that the cells under the box return.
  Screen before = screen();
  cursor_set(10, 5);
  std::vector<bool> seen;
  help_define({.hot_key = kKeyF1});
  set_help_display([&] {
    seen.push_back(screen().has(12, 12, "[ Error ]", 0x4f));
    seen.push_back(screen().has(13, 5, "\xB3", 0x4f));
    seen.push_back(screen().has(13, 6, " Check your Printer.", 0x4e));
    // The 19 characters end in column 25, leaving column 26 in the window's own attribute before
    // the border.
    seen.push_back(screen().has(13, 26, " ", 0x4f) && screen().has(13, 27, "\xB3", 0x4f));
  });
  keys.add({kKeyF1, kKeyEnter});
  EXPECT_EQ(error_popup("Check your Printer."), kOk);
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(kit_state().bells, 1);
  EXPECT_EQ(screen().cells(), before.cells()) << "the box is gone";
  EXPECT_EQ(cursor_get().row, 10);
  EXPECT_EQ(cursor_get().col, 5);
}

TEST_F(ErrorPopupTest, NarrowBoxCutsTheTitle) {
  cursor_set(0, 0);
  std::string top;
  help_define({.hot_key = kKeyF1});
  set_help_display([&] { top = text(2, 0, 8); });
  keys.add({kKeyF1, kKeyEnter});
  error_popup("Oops");  // 8 columns, 6 inside
  EXPECT_EQ(top, "\xDA[ Erro\xBF");
}

TEST_F(ErrorPopupTest, KeysTypedAheadDoNotDismissIt) {
  keys.add_ahead(kKeyEnter);
  keys.add_ahead(bios_char_key('x'));
  keys.add(kKeyEsc);
  EXPECT_EQ(error_popup("Unable to Shell to DOS"), kOk);
  EXPECT_EQ(keys.drops(), 1);
  EXPECT_EQ(keys.remaining(), 0u);
}

TEST_F(ErrorPopupTest, TooLongForTheScreen) {
  cursor_set(5, 70);
  // 77 characters make w 80 and left -1; 76 give left 0.
  std::string message(77, 'x');
  keys.add(kKeyEnter);
  EXPECT_EQ(error_popup(message), kNoFit);
  EXPECT_EQ(window_count(), 0);
  // This unread Enter is what dismisses the second popup below.
  EXPECT_EQ(keys.remaining(), 1u) << "no wait";
  EXPECT_EQ(kit_state().bells, 0);
  // 76 characters still fit, from column 0.
  EXPECT_EQ(error_popup(std::string(76, 'x')), kOk);
}

}  // namespace
}  // namespace kelpday::kit
