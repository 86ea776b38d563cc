#include "kit/window.h"

#include <gtest/gtest.h>

#include "kit/cursor.h"
#include "kit/help.h"
#include "kit/kit_test_fixture.h"
#include "kit/screen_save.h"
#include "kit/status.h"

namespace kelpday::kit {
namespace {

using WindowTest = KitTest;

TEST_F(WindowTest, BorderStylesDrawTheirCharacters) {
  struct Case {
    int style;
    std::string top, side, bottom;
  } cases[] = {
      {0, "\xDA\xC4\xC4\xBF", "\xB3", "\xC0\xC4\xC4\xD9"},
      {1, "\xC9\xCD\xCD\xBB", "\xBA", "\xC8\xCD\xCD\xBC"},
      {2, "\xD6\xC4\xC4\xB7", "\xBA", "\xD3\xC4\xC4\xBD"},
      {3, "\xD5\xCD\xCD\xB8", "\xB3", "\xD4\xCD\xCD\xBE"},
  };
  for (const Case& c : cases) {
    // Nothing in the loop closes a window, so without the reset the windows of earlier styles
    // would still be stacked under this one.
    kit_reset();
    ASSERT_NE(window_open(2, 10, 4, 13, c.style, 0x74, 0x71), 0) << c.style;
    EXPECT_TRUE(screen().has(2, 10, c.top, 0x74)) << c.style;
    EXPECT_TRUE(screen().has(3, 10, c.side, 0x74)) << c.style;
    // Columns 10 to 13 leave 11 and 12 as the interior. It is blank in the last attribute, 0x71,
    // while the border takes the one before it, 0x74.
    EXPECT_TRUE(screen().has(3, 11, "  ", 0x71)) << c.style;
    EXPECT_TRUE(screen().has(3, 13, c.side, 0x74)) << c.style;
    EXPECT_TRUE(screen().has(4, 10, c.bottom, 0x74)) << c.style;
  }
}

TEST_F(WindowTest, StyleFiveHasNoBorderAndTheInteriorIsTheRectangle) {
  // One row is enough here because style 5 spends no cells on a border; columns 0 to 79 are all
  // interior, hence 80.
  ASSERT_NE(window_open(1, 0, 1, 79, 5, 0, 0x10), 0);
  window_puts("Config");
  EXPECT_TRUE(screen().has(1, 0, "Config", 0x10));
  EXPECT_EQ(window_info()->inner_width(), 80);
}

TEST_F(WindowTest, RefusedRectangles) {
  // In order: a row above the screen, row 25 and column 80 just past the last ones, bottom above
  // top, right before left, a single row that cannot hold a border, and a style past 5.
  struct Case {
    int top, left, bottom, right, border;
  } cases[] = {
      {-1, 0, 5, 5, 0}, {0, 0, 25, 5, 0}, {0, 0, 5, 80, 0}, {5, 0, 4, 5, 0},
      {0, 5, 5, 4, 0},  {3, 3, 3, 9, 0},  {0, 0, 5, 5, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(window_open(c.top, c.left, c.bottom, c.right, c.border, 7, 7), 0)
        << c.top << "," << c.left << "," << c.bottom << "," << c.right << " style " << c.border;
    EXPECT_EQ(kit_status(), kBadCoords);
  }
  // A refused open must not leave an entry on the window stack.
  EXPECT_EQ(window_count(), 0);
}

TEST_F(WindowTest, CloseRestoresWhatLayUnder) {
  WindowHandle back = window_open(0, 0, 24, 79, 5, 0x71, 0x71);
  // The shade character makes the background differ from blanks, so a shadow that erased text or a
  // restore that left spaces would show.
  window_fill(0, 0, 24, 79, 0xB2, 0x71);
  // A copy taken after the fill and before the second window opens; the comparison after closing
  // needs exactly this state.
  Screen before = screen();
  WindowHandle w = window_open(9, 27, 11, 51, 2, 0x74, 0x71);
  ASSERT_NE(w, 0);
  window_shadow();
  window_puts(" Working, Please Wait.");
  EXPECT_TRUE(screen().has(10, 28, " Working, Please Wait.", 0x71));
  // The shadow keeps the shade characters, in 0x70.
  EXPECT_TRUE(screen().has(10, 52, "\xB2\xB2", 0x70));
  // The window covers columns 27 to 51 and rows 9 to 11. Its shadow starts two columns in, so row
  // 12 is dark from column 29 while column 28 keeps 0x71.
  EXPECT_TRUE(screen().has(12, 29, std::string(23, '\xB2'), 0x70));
  EXPECT_TRUE(screen().has(12, 28, "\xB2", 0x71));
  EXPECT_EQ(window_close(), kOk);
  EXPECT_EQ(window_current(), back);
  EXPECT_EQ(screen().cells(), before.cells());
  window_close_all();
  EXPECT_EQ(window_count(), 0);
  EXPECT_EQ(window_close(), kNoActive);
}

TEST_F(WindowTest, LastWindowClosedGivesBackTheScreenItFound) {
  screen_clear(0x07);
  // Written straight into the screen state with no window open, so the cell belongs to no window
  // and can come back only from what the first window saved.
  kit_state().screen.put(5, 5, {'X', 0x1f});
  Screen::Cells found = screen().cells();
  window_open(0, 0, 24, 79, 5, 0x71, 0x71);
  window_open(3, 3, 10, 10, 1, 0x1e, 0x17);
  window_close_all();
  EXPECT_EQ(screen().cells(), found);
}

TEST_F(WindowTest, TitleCentredOrCutToTheInnerWidth) {
  struct Case {
    int right;
    std::string title;
    int col;
    std::string shown;
  } cases[] = {
      {27, "[ Error ]", 12, "[ Error ]"},  // 23 wide: (23 - 9) / 2 = 7 from the left edge
      {12, "[ Error ]", 6, "[ Erro"},      // 8 wide, 6 inside: cut, from the first inner column
      {79, "[ Help ]", 38, "[ Help ]"},    // 75 wide: 33 from the left edge
  };
  for (const Case& c : cases) {
    kit_reset();
    ASSERT_NE(window_open(12, 5, 14, c.right, 0, 0x4f, 0x4f), 0);
    window_title(c.title, 0x4f);
    EXPECT_TRUE(screen().has(12, c.col, c.shown, 0x4f)) << c.title << " in " << c.right;
    EXPECT_EQ(screen().at(12, c.right).ch, 0xBF) << "the corner stays";
  }
}

TEST_F(WindowTest, BottomTextAndMoveAndResizeKeepBorderTexts) {
  ASSERT_NE(window_open(3, 8, 21, 71, 0, 0x1b, 0x1b), 0);
  window_title("[ Help ]", 0x1b);
  window_puts("line one");
  // Moving sets the top left corner and keeps the size, so the window now ends at row 19, column
  // 63. The resize then gives the new bottom right corner in screen coordinates, not a height and
  // width.
  ASSERT_EQ(window_move(1, 0), kOk);
  ASSERT_EQ(window_resize(22, 79), kOk);
  window_bottom_text("PgUp/PgDn", 52, 0x1b);
  const Window* w = window_info();
  EXPECT_EQ(w->top, 1);
  EXPECT_EQ(w->left, 0);
  EXPECT_EQ(w->bottom, 22);
  EXPECT_EQ(w->right, 79);
  // The title is centred again for the new width: (80 - 8) / 2 = 36.
  EXPECT_TRUE(screen().has(1, 36, "[ Help ]", 0x1b));
  EXPECT_TRUE(screen().has(2, 1, "line one", 0x1b));
  EXPECT_TRUE(screen().has(22, 52, "PgUp/PgDn", 0x1b));
  EXPECT_EQ(screen().at(22, 79).ch, 0xD9);
  EXPECT_EQ(screen().at(21, 8).ch, ' ') << "the old border is gone";
  // The window is 22 rows high, so from row 10 it would end at row 31, past the last row 24.
  EXPECT_EQ(window_move(10, 0), kBadCoords);
}

TEST_F(WindowTest, BottomTextAtTheSameColumnReplacesTheOldOne) {
  ASSERT_NE(window_open(1, 0, 22, 79, 0, 0x1b, 0x1b), 0);
  window_bottom_text("PgUp/PgDn", 52, 0x1b);
  window_bottom_text("\xC4\xC4\xC4\xC4\xC4PgUp", 52, 0x1b);
  window_bottom_text("Pg", 52, 0x1b);  // shorter: the border comes back behind it
  window_bottom_text("x", 5, 0x1f);
  EXPECT_EQ(window_info()->bottom_texts.size(), 2u);
  EXPECT_TRUE(screen().has(22, 52, "Pg\xC4\xC4\xC4\xC4\xC4\xC4\xC4", 0x1b));
  EXPECT_TRUE(screen().has(22, 5, "x", 0x1f));
  ASSERT_EQ(window_move(0, 0), kOk);
  EXPECT_TRUE(screen().has(21, 52, "Pg\xC4", 0x1b)) << "only the last text is redrawn";
}

TEST_F(WindowTest, TextOutputWrapsAndScrolls) {
  ASSERT_NE(window_open(0, 0, 3, 5, 0, 0x07, 0x17), 0);  // 2 rows of 4
  window_puts("abcdefg");
  EXPECT_EQ(text(1, 1, 4), "abcd");
  EXPECT_EQ(text(2, 1, 4), "efg ");
  window_puts("\nxy");
  EXPECT_EQ(text(1, 1, 4), "efg ") << "scrolled up";
  EXPECT_EQ(text(2, 1, 4), "xy  ");
  window_puts("\rZ");
  EXPECT_EQ(text(2, 1, 4), "Zy  ");
  // A full row followed by a line feed does not leave an empty row.
  window_clear(0x17);
  window_puts("abcd\nef");
  EXPECT_EQ(text(1, 1, 4), "abcd");
  EXPECT_EQ(text(2, 1, 4), "ef  ");
}

TEST_F(WindowTest, AttributesAndFill) {
  ASSERT_NE(window_open(6, 18, 14, 60, 2, 0x74, 0x71), 0);
  window_set_attr(0x1e);
  window_puts("Contains 12 files\n");
  EXPECT_TRUE(screen().has(7, 19, "Contains 12 files", 0x1e));
  window_clear(0x71);
  window_fill(0, 0, 1, 2, '#', 0x4f);
  EXPECT_TRUE(screen().has(8, 19, "###", 0x4f));
  window_paint(0, 0, 2, 0x07);
  EXPECT_TRUE(screen().has(7, 19, "##", 0x07));
  EXPECT_EQ(window_fill(0, 0, 7, 0, '#', 0), kBadCoords);
}

TEST_F(WindowTest, ScrollUpAndDown) {
  ASSERT_NE(window_open(0, 0, 4, 4, 0, 0x07, 0x1b), 0);  // 3 x 3
  window_puts("aaa\nbbb\nccc");
  window_scroll(1);
  EXPECT_EQ(text(1, 1, 3), "bbb");
  EXPECT_EQ(text(3, 1, 3), "   ");
  window_scroll(-2);
  EXPECT_EQ(text(1, 1, 3), "   ");
  EXPECT_EQ(text(3, 1, 3), "bbb");
  EXPECT_EQ(screen().attr(1, 1), 0x1b);
}

TEST_F(WindowTest, ActivateBringsAWindowToTheFront) {
  WindowHandle message = window_open(23, 0, 24, 79, 5, 0x71, 0x71);
  // Both windows cover the same rows, so which text shows depends on which one is in front.
  WindowHandle banner = window_open(23, 0, 24, 79, 5, 0, 0x70);
  window_puts("banner");
  ASSERT_EQ(window_activate(message), kOk);
  EXPECT_EQ(window_current(), message);
  window_puts("message");
  EXPECT_TRUE(screen().has(23, 0, "message", 0x71));
  // The banner's text was hidden, not lost: it returns with its own attribute though nothing
  // writes it again.
  window_activate(banner);
  EXPECT_TRUE(screen().has(23, 0, "banner", 0x70));
  EXPECT_EQ(window_activate(999), kNotFound);
}

TEST_F(WindowTest, OutputMovesTheCursor) {
  ASSERT_NE(window_open(10, 5, 14, 40, 0, 0x07, 0x07), 0);
  window_puts("abc");
  // The first inner cell is row 11, column 6; three characters later the cursor stands at column
  // 9.
  EXPECT_EQ(cursor_get().row, 11);
  EXPECT_EQ(cursor_get().col, 9);
  window_goto(2, 4);
  EXPECT_EQ(cursor_get().row, 13);
  EXPECT_EQ(cursor_get().col, 10);
  EXPECT_EQ(window_goto(3, 0), kBadCoords);
}

TEST_F(WindowTest, ClosingTakesBackTheCategoryOfTheWindowBelow) {
  window_open(0, 0, 24, 79, 5, 0x71, 0x71);
  help_set_category(9);
  window_open(2, 6, 8, 14, 2, 0x10, 0x10);
  help_set_category(10);
  window_open(5, 5, 10, 10, 0, 0x10, 0x10);  // records nothing
  window_close();
  EXPECT_EQ(help_category(), 10);
  window_close();
  EXPECT_EQ(help_category(), 9);
}

// A display that reports itself too small. The size it gives, 70 by 20, appears in the refusal
// text.
class TinyDisplay : public Display {
 public:
  void update(const Screen&) override {}
  void bell() override {}
  bool big_enough() const override { return false; }
  int rows() const override { return 20; }
  int cols() const override { return 70; }
};

TEST_F(WindowTest, NoWindowOnATerminalSmallerThan80x25) {
  TinyDisplay tiny;
  // The state holds a bare pointer to this local object, so it must be cleared again before the
  // test returns.
  kit_state().display = &tiny;
  EXPECT_EQ(window_open(0, 0, 24, 79, 5, 0x71, 0x71), 0);
  EXPECT_EQ(kit_status(), kTooSmall);
  EXPECT_EQ(window_too_small_reason(),
            "the terminal has 70 columns and 20 rows; the screen needs 80 x 25");
  // A window that opens later leaves no stale reason behind.
  kit_state().display = nullptr;
  ASSERT_NE(window_open(0, 0, 24, 79, 5, 0x71, 0x71), 0);
  EXPECT_EQ(window_too_small_reason(), "");
}

TEST_F(WindowTest, ScreenSaveAndRestore) {
  window_open(2, 2, 5, 20, 0, 0x1e, 0x17);
  window_puts("hello");
  // A position apart from where the text output ended, so that the restore has a distinct cursor
  // to bring back.
  cursor_set(7, 9);
  auto saved = screen_save();
  ASSERT_NE(saved, nullptr);
  Screen before = screen();
  screen_clear(0x00);
  EXPECT_EQ(screen().at(3, 3), (Cell{' ', 0x00}));
  EXPECT_EQ(cursor_get().row, 0);
  screen_restore(std::move(saved));
  EXPECT_EQ(screen(), before);
  // Makes the next save fail on purpose: callers get a null pointer and have to check for it
  // before restoring.
  kit_state().fail_screen_save = true;
  EXPECT_EQ(screen_save(), nullptr);
}

}  // namespace
}  // namespace kelpday::kit
