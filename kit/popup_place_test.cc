#include "kit/popup_place.h"

#include <gtest/gtest.h>

#include "kit/cursor.h"
#include "kit/kit_test_fixture.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

class PopupPlaceTest : public KitTest {};

// A box that would fall on a form's rows goes above the form, below it when
// the form starts too high; one that falls beside the form stays.
TEST_F(PopupPlaceTest, KeepsClearOfTheFormsWindow) {
  struct Case {
    int win_top, win_bottom;
    int row, col;
    int top;
  } cases[] = {
      {13, 24, 15, 8, 10},  // the configuration form: over the backdrop
      {13, 24, 21, 8, 10},  // from its last field too
      {16, 24, 18, 2, 13},  // a record form
      {1, 12, 5, 8, 13},    // no room above: below the window
      {0, 24, 5, 8, 7},     // no room either way: near the cursor
      {13, 24, 5, 8, 7},    // a cursor above the form: as always
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.win_top) + "-" + std::to_string(c.win_bottom) + " row " +
                 std::to_string(c.row));
    kit_reset();
    ASSERT_NE(window_open(c.win_top, 0, c.win_bottom, 79, 2, 0x74, 0x74), 0);
    cursor_set(c.row, c.col);
    EXPECT_EQ(popup_place(22)->top, c.row <= 20 ? c.row + 2 : c.row - 4);
    {
      PopupsClearOfWindow clear;
      const std::optional<PopupPlace> at = popup_place(22);
      ASSERT_TRUE(at);
      EXPECT_EQ(at->top, c.top);
      EXPECT_EQ(at->left, c.col);
    }
    // Gone with the guard.
    EXPECT_EQ(popup_place(22)->top, c.row <= 20 ? c.row + 2 : c.row - 4);
  }
}

TEST_F(PopupPlaceTest, ABoxWiderThanTheScreenHasNoPlace) {
  cursor_set(3, 0);
  EXPECT_FALSE(popup_place(80));
  EXPECT_EQ(popup_place(79)->left, 0);
}

}  // namespace
}  // namespace kelpday::kit
