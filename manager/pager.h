// Paging through rows in a read-only window: the rows of a source shown
// from the window's first row, moved with the cursor keys until Esc. The
// file viewer (View log) and the History window page with it; each source
// gives its rows one step at a time, so that only the rows shown are read.
//
//   LogRows rows(file, lines, width);       // a RowSource
//   page_rows(rows, 0x1b);                  // in the current window
//
// Keys: Home and End the first and last page, Up/Left and Down/Right one
// row, PgUp and PgDn one page (the next page starts right after the old
// one), Esc leaves; any other key, and a move that cannot be made, rings
// the bell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelpday {

// Where a row is in its source: what the source makes of it (a line's
// number, a line's offset and the part of it on the row).
struct RowPos {
  std::uint64_t at = 0;
  std::size_t part = 0;
  bool operator==(const RowPos&) const = default;
};

class RowSource {
 public:
  virtual ~RowSource() = default;
  // The first and last rows; nullopt when there are none.
  virtual std::optional<RowPos> first() = 0;
  virtual std::optional<RowPos> last() = 0;
  // The row after and before one; nullopt at the ends.
  virtual std::optional<RowPos> next(const RowPos& row) = 0;
  virtual std::optional<RowPos> prev(const RowPos& row) = 0;
  // The text of a row, no wider than the window.
  virtual std::string text(const RowPos& row) = 0;
};

// Pages through `rows` in the current window, written in `text_attr`, until
// Esc; the window stays open.
void page_rows(RowSource& rows, std::uint8_t text_attr);

}  // namespace kelpday
