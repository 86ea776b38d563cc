// Windows on the kit's screen: bordered rectangles that save what lies under
// them, take text output, and come back off the screen when closed.
//
// The newest or last activated window is current and takes all output, at
// positions counted from 0 at its interior's top-left corner. Handles are
// nonzero; window_open returns 0 on failure (the reason in kit_status()).
//
//   WindowHandle w = window_open(9, 27, 11, 51, 2, 0x74, 0x71);
//   if (w == 0) error_exit(3);
//   window_shadow();
//   window_puts(" Working, Please Wait.");
//   ...
//   window_close();
//
// Border styles: 0 single line, 1 double, 2 double sides with single top and
// bottom, 3 single sides with double top and bottom, 4 half blocks, 5 none
// (the interior is the whole rectangle). Coordinates are screen rows 0-24 and
// columns 0-79, border included.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/screen.h"

namespace kelpday::kit {

using WindowHandle = int;

inline constexpr std::uint8_t kShadowAttr = 0x70;

// The CP437 characters of a border style.
struct BorderChars {
  std::uint8_t top_left, top, top_right, side_left, side_right, bottom_left, bottom, bottom_right;
};
// Style 5 (and anything out of range) gives blanks.
BorderChars border_chars(int style);

// Text placed on a border, kept so that a move or resize redraws it.
struct BorderText {
  int col = 0;  // from the window's left edge
  std::string text{};
  std::uint8_t attr = 0;
};

// A window as the kit keeps it. Read it through window_info(); change it
// only through the operations below.
struct Window {
  WindowHandle handle = 0;
  int top = 0, left = 0, bottom = 0, right = 0;  // border included
  int border = 0;
  std::uint8_t border_attr = 0;
  std::uint8_t attr = 0;       // interior
  std::uint8_t text_attr = 0;  // for output, set by window_set_attr
  int row = 0, col = 0;        // output position in the interior
  bool shadow = false;
  std::uint8_t shadow_attr = kShadowAttr;
  bool has_title = false;
  BorderText title{};  // col unused: centred
  std::vector<BorderText> bottom_texts{};
  int help = 0;               // help category recorded with the window
  std::vector<Cell> cells{};  // the whole rectangle, row by row

  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
  int inset() const { return border == 5 ? 0 : 1; }
  int inner_top() const { return top + inset(); }
  int inner_left() const { return left + inset(); }
  int inner_height() const { return height() - 2 * inset(); }
  int inner_width() const { return width() - 2 * inset(); }
};

// Opens a window and makes it current; 0 when it cannot be opened: a bad
// rectangle (kBadCoords), a border style outside 0-5, or a terminal smaller
// than 80 x 25 (kTooSmall). The interior starts cleared in attr, the text
// attribute is attr, the output position 0,0.
WindowHandle window_open(int top, int left, int bottom, int right, int border,
                         std::uint8_t border_attr, std::uint8_t attr);
// Why the last window_open was refused for the terminal's size, as "the
// terminal has 79 columns and 24 rows; the screen needs 80 x 25"; empty when
// the last window_open was not refused for it. A program that ends with a
// windowing error says this.
const std::string& window_too_small_reason();
// Closes the current window; the one below it becomes current and, when it
// has a help category recorded, that category becomes current again.
int window_close();
void window_close_all();
// Makes a window current and brings it to the front.
int window_activate(WindowHandle h);
// 0 when no window is open.
WindowHandle window_current();
// The window's data, nullptr for an unknown handle; 0 means the current one.
const Window* window_info(WindowHandle h = 0);
int window_count();

// Title centred on the top border; a title wider than the inner width starts
// at the first inner column and is cut to it. Empty text removes the title.
int window_title(std::string_view title, std::uint8_t attr);
// Text on the bottom border starting col columns right of the left edge,
// cut at the right corner; it replaces a text placed before at that column.
int window_bottom_text(std::string_view text, int col, std::uint8_t attr);
// A shadow right of and below the current window (two columns, one row),
// keeping the characters under it in attr.
int window_shadow(std::uint8_t attr = kShadowAttr);
// Moves the current window so that its top-left corner is at (top, left).
int window_move(int top, int left);
// Moves the current window's bottom-right corner; the interior keeps what
// fits and new parts are cleared in the interior attribute.
int window_resize(int bottom, int right);

// Output to the current window at its output position, in its text
// attribute. '\n' starts the next row, '\r' goes to column 0; text that runs
// past the right edge goes on at the next row, and past the last row the
// interior scrolls up.
int window_puts(std::string_view text);
// Text at (row, col) of the interior in attr, cut at the right edge; the
// output position and the text attribute stay as they were.
int window_write_at(int row, int col, std::string_view text, std::uint8_t attr);
// Sets the attribute of len cells from (row, col), characters kept.
int window_paint(int row, int col, int len, std::uint8_t attr);
int window_set_attr(std::uint8_t attr);
// Clears the interior in attr and puts the output position at 0,0.
int window_clear(std::uint8_t attr);
// Fills a rectangle of the interior (inclusive corners) with ch in attr.
int window_fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr);
// Scrolls the interior up (n > 0) or down (n < 0) by |n| rows; rows that
// come in are cleared in the window's interior attribute.
int window_scroll(int n);

// The output position; moving it also moves the screen cursor there.
int window_goto(int row, int col);

}  // namespace kelpday::kit
