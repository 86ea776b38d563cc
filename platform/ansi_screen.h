// A display file as a caller's screen shows it: its bytes interpreted into
// cells of 80 columns, each a CP437 character and a PC attribute (the
// manager's screen viewer and the HTML pages draw them).
//
// The bytes first go through the terminal filter's rules
// (platform/terminal_filter.h): colour (SGR) and the cursor movements of
// ANSI art are interpreted, every other escape sequence and control byte
// shows as text ("^[]0;title^G"), and the other bytes are CP437 glyphs
// (0x01 a smiling face). A terminal emulator (libvterm) then lays them out:
// the 8 ANSI colours and their bright forms (90-97), bold as bright, blink
// as the blink bit, reverse video, default colours as light grey on black;
// ANSI colour numbers become PC colour numbers (red and blue swap).
//
//   AnsiScreen s = render_ansi(bytes);
//   s.cells[row * kAnsiColumns + col]   // rows: s.rows, at least 25
//
// The screen grows to hold every line the file writes, up to kMaxAnsiRows;
// what a file writes past that row scrolls the first rows off.
#pragma once

#include <string_view>
#include <vector>

#include <cstdint>

namespace kelpday {

inline constexpr int kAnsiColumns = 80;
inline constexpr int kAnsiRows = 25;
inline constexpr int kMaxAnsiRows = 2000;

struct AnsiCell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
};

struct AnsiScreen {
  int rows = kAnsiRows;
  int used_rows = 0;            // rows up to the last one written (at least 1)
  std::vector<AnsiCell> cells;  // rows * kAnsiColumns, row after row
  const AnsiCell& at(int row, int col) const {
    return cells[static_cast<std::size_t>(row) * kAnsiColumns + col];
  }
};

AnsiScreen render_ansi(std::string_view bytes);
// As render_ansi, always through the emulator; render_ansi lays a file of
// text and colours alone out itself (sgr_screen.h), to the same cells.
AnsiScreen render_ansi_emulated(std::string_view bytes);

// The rows of the screen of a file: one for each line end it holds and one
// more, never fewer than kAnsiRows nor more than kMaxAnsiRows.
int ansi_rows_needed(std::string_view bytes);

// The PC attribute of an ANSI colour pair: fg and bg 0-15 as SGR numbers
// them (30 + n, 90 + n - 8), bold making a dark foreground bright.
std::uint8_t pc_attribute(int ansi_fg, int ansi_bg, bool bold, bool blink, bool reverse);

}  // namespace kelpday
