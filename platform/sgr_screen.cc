#include "platform/sgr_screen.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/code_page_437.h"

namespace kelpday {
namespace {

constexpr unsigned char kEsc = 0x1B;

// The character a byte shows in a cell, as the filter's glyph comes back
// from the emulator; 0 for the bytes that need the emulator (the controls
// it acts on, and those the filter shows as two characters).
const std::array<std::uint8_t, 256>& cell_chars() {
  static const std::array<std::uint8_t, 256> table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      if (b == '\r' || b == '\n' || b == '\t' || b == '\b' || b == 0x07 || b == 0x0C || b == kEsc) {
        continue;
      }
      t[static_cast<std::size_t>(b)] = cp437_byte(cp437_glyph(byte)).value_or('?');
    }
    return t;
  }();
  return table;
}

// The pen of SGR: ANSI colour numbers 0-15, -1 the default.
struct Pen {
  int fg = -1, bg = -1;
  bool bold = false, blink = false, reverse = false;

  std::uint8_t attribute() const {
    return pc_attribute(fg < 0 ? 7 : fg, bg < 0 ? 0 : bg, bold, blink, reverse);
  }
  // Applies one parameter; false for one the emulator must judge.
  bool apply(int p) {
    if (p == 0) {
      *this = Pen{};
    } else if (p == 1 || p == 22) {
      bold = p == 1;
    } else if (p == 5 || p == 25) {
      blink = p == 5;
    } else if (p == 7 || p == 27) {
      reverse = p == 7;
    } else if (p >= 30 && p <= 37) {
      fg = p - 30;
    } else if (p == 39) {
      fg = -1;
    } else if (p >= 40 && p <= 47) {
      bg = p - 40;
    } else if (p == 49) {
      bg = -1;
    } else if (p >= 90 && p <= 97) {
      fg = p - 90 + 8;
    } else if (p >= 100 && p <= 107) {
      bg = p - 100 + 8;
    } else {
      return false;
    }
    return true;
  }
};

// The sequences laid out here: SGR, and CUF with one parameter at most.
struct Sequence {
  char final_byte = 0;  // 'm' or 'C'
  int count = 0;        // CUF's columns
};

// Reads "ESC [ P m" into the pen, or "ESC [ n C", at bytes[i], i left on
// the final byte; false for any other sequence, an empty parameter among
// others, or a long one.
bool read_sequence(std::string_view bytes, std::size_t& i, Pen& pen, Sequence& seq) {
  constexpr std::size_t kLongest = 24;  // well inside what the filter passes
  std::size_t j = i + 1;
  if (j >= bytes.size() || bytes[j] != '[') return false;
  ++j;
  int value = 0, digits = 0, parameters = 0;
  Pen next = pen;
  for (; j < bytes.size() && j - i < kLongest; ++j) {
    const char c = bytes[j];
    if (c >= '0' && c <= '9') {
      ++digits;
      value = value * 10 + (c - '0');
      if (value > 999) return false;
      continue;
    }
    if (c == 'C' && parameters == 0) {
      // CUF: a missing or zero count moves one column.
      seq = Sequence{'C', std::max(value, 1)};
      i = j;
      return true;
    }
    if (c != ';' && c != 'm') return false;
    if (c == 'm' && digits == 0 && parameters == 0) {
      next = Pen{};  // ESC [ m: a reset
    } else if (digits == 0 || !next.apply(value)) {
      return false;
    }
    ++parameters;
    if (c == 'm') {
      pen = next;
      seq = Sequence{'m', 0};
      i = j;
      return true;
    }
    value = digits = 0;
  }
  return false;
}

}  // namespace

bool lay_out_sgr_screen(std::string_view bytes, AnsiScreen& s) {
  const auto& chars = cell_chars();
  s.rows = ansi_rows_needed(bytes);
  s.cells.assign(static_cast<std::size_t>(s.rows) * kAnsiColumns, AnsiCell{});
  Pen pen;
  std::uint8_t attr = pen.attribute();
  int row = 0, col = 0, last_written = 0;
  AnsiCell* line = s.cells.data();  // the cursor's row
  // The last column is written: the next character wraps.
  bool at_edge = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (chars[b] != 0) {
      if (at_edge) {
        if (++row >= s.rows) return false;
        line += kAnsiColumns;
        col = 0;
        at_edge = false;
      }
      // The run of characters up to the row's end, or the next control.
      const std::size_t room = std::min<std::size_t>(kAnsiColumns - col, bytes.size() - i);
      std::size_t n = 0;
      for (; n < room; ++n) {
        const std::uint8_t ch = chars[static_cast<unsigned char>(bytes[i + n])];
        if (ch == 0) break;
        line[col + static_cast<int>(n)] = AnsiCell{ch, attr};
      }
      i += n - 1;
      col += static_cast<int>(n);
      last_written = row;
      if (col == kAnsiColumns) {
        col = kAnsiColumns - 1;
        at_edge = true;
      }
    } else if (b == '\r') {
      col = 0;
      at_edge = false;
    } else if (b == '\n') {
      if (++row >= s.rows) return false;
      line += kAnsiColumns;
      col = 0;
      at_edge = false;
    } else if (b == kEsc) {
      Sequence seq;
      if (!read_sequence(bytes, i, pen, seq)) return false;
      if (seq.final_byte == 'm') {
        attr = pen.attribute();
      } else {
        // The cursor moves right, held at the last column, and no longer
        // waits to wrap there.
        col = std::min(col + seq.count, kAnsiColumns - 1);
        at_edge = false;
      }
    } else {
      return false;
    }
  }
  s.used_rows = last_written + 1;
  return true;
}

}  // namespace kelpday
