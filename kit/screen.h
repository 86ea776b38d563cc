// The PC text screen as plain data: 80 x 25 cells of a CP437 character byte
// and a PC attribute byte, and the hardware cursor.
//
// The kit draws only into a Screen; the renderer copies it to the terminal
// and tests read it back (text(), attr()). An attribute byte holds the
// background colour in the high nibble and the foreground in the low one,
// in PC colour numbers (bit 0 blue, bit 1 green, bit 2 red, bit 3 bright).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelpday::kit {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The cursor: position on the screen, whether it shows, and its shape (the
// start and end scan lines of the PC cursor; 6-7 is the usual underline).
struct Cursor {
  int row = 0;
  int col = 0;
  bool visible = true;
  int shape_start = 6;
  int shape_end = 7;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

class Screen {
 public:
  using Cells = std::array<Cell, kRows * kCols>;

  Screen() { clear(0x07); }

  // Out-of-range positions read as a blank and are not written.
  Cell at(int row, int col) const;
  void put(int row, int col, Cell cell);
  void clear(std::uint8_t attr);

  // A row's characters as CP437 bytes (80 of them), for tests.
  std::string text(int row) const;
  // A row as UTF-8, each byte through cp437_to_unicode.
  std::string utf8(int row) const;
  std::uint8_t attr(int row, int col) const { return at(row, col).attr; }
  // A run of text and its attributes from (row, col): true when the cells
  // hold exactly these CP437 bytes, all in attr.
  bool has(int row, int col, std::string_view bytes, std::uint8_t attr) const;

  const Cells& cells() const { return cells_; }
  Cells& cells() { return cells_; }

  Cursor& cursor() { return cursor_; }
  const Cursor& cursor() const { return cursor_; }

  friend bool operator==(const Screen&, const Screen&) = default;

 private:
  Cells cells_;
  Cursor cursor_;
};

}  // namespace kelpday::kit
