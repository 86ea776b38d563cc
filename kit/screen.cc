/*
 * Keeps the cells row by row; at() and put() share one range check, so outside positions read as a
 * default blank and writes there are dropped.
 */
#include "kit/screen.h"

#include "kit/cp437.h"

namespace kelpday::kit {
namespace {

bool inside(int row, int col) { return row >= 0 && row < kRows && col >= 0 && col < kCols; }

}  // namespace

Cell Screen::at(int row, int col) const {
  if (!inside(row, col)) return Cell{};
  return cells_[row * kCols + col];
}

void Screen::put(int row, int col, Cell cell) {
  if (inside(row, col)) cells_[row * kCols + col] = cell;
}

void Screen::clear(std::uint8_t attr) { cells_.fill(Cell{' ', attr}); }

std::string Screen::text(int row) const {
  std::string s;
  for (int c = 0; c < kCols; ++c) s += static_cast<char>(at(row, c).ch);
  return s;
}

std::string Screen::utf8(int row) const {
  std::string s;
  for (int c = 0; c < kCols; ++c) append_utf8(s, cp437_to_unicode(at(row, c).ch));
  return s;
}

// The run must stay on its row: three bytes from column 78 fail at column 80. Empty bytes match
// anywhere.
bool Screen::has(int row, int col, std::string_view bytes, std::uint8_t attr) const {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int c = col + static_cast<int>(i);
    if (!inside(row, c)) return false;
    Cell cell = at(row, c);
    // The cast keeps bytes above 0x7F from comparing as negative.
    if (cell.ch != static_cast<unsigned char>(bytes[i]) || cell.attr != attr) return false;
  }
  return true;
}

}  // namespace kelpday::kit
