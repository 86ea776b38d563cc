#include "manager/pager.h"

#include <algorithm>

#include "kit/input.h"
#include "kit/keys.h"
#include "kit/window.h"

namespace kelpday {
namespace {

using Row = std::optional<RowPos>;

// The window and the keys, with the rows shown on its first and last row.
class Pager {
 public:
  Pager(RowSource& rows, std::uint8_t text_attr) : rows_(rows), text_attr_(text_attr) {
    // A window without an interior still takes keys; its page is one row.
    height_ = static_cast<std::size_t>(std::max(1, kit::window_info()->inner_height()));
  }

  void run() {
    home();
    while (true) {
      switch (kit::read_key()) {
        case kit::kKeyHome:
          home();
          break;
        case kit::kKeyEnd:
          end();
          break;
        case kit::kKeyUp:
        case kit::kKeyLeft:
          line_back();
          break;
        case kit::kKeyDown:
        case kit::kKeyRight:
          line_on();
          break;
        case kit::kKeyPgUp:
          page_back();
          break;
        case kit::kKeyPgDn:
          page_on();
          break;
        case kit::kKeyEsc:
          return;
        default:
          kit::beep();
          break;
      }
    }
  }

 private:
  bool whole_source_shown() { return top_ == rows_.first() && bottom_ == rows_.last(); }

  // The row `n` steps on from `row` (back for a negative n); nullopt when
  // there are not so many.
  Row step(Row row, long n) {
    for (; row && n > 0; --n) row = rows_.next(*row);
    for (; row && n < 0; ++n) row = rows_.prev(*row);
    return row;
  }

  void show_row(const RowPos& row, std::size_t at) {
    kit::window_write_at(static_cast<int>(at), 0, rows_.text(row), text_attr_);
  }

  void show_page(Row from) {
    kit::window_clear(text_attr_);
    top_ = from;
    std::size_t at = 0;
    for (Row row = from; at < height_ && row; row = rows_.next(*row), ++at) {
      show_row(*row, at);
      bottom_ = row;
    }
  }

  void home() {
    if (top_ == rows_.first()) return kit::beep();
    show_page(rows_.first());
  }

  void end() {
    if (bottom_ == rows_.last()) return kit::beep();
    // The page that ends with the last row, or the first page when there
    // are fewer rows.
    Row from = rows_.last();
    for (std::size_t n = 1; n < height_; ++n) {
      const Row before = rows_.prev(*from);
      if (!before) break;
      from = before;
    }
    show_page(from);
  }

  void line_back() {
    if (top_ == rows_.first()) return kit::beep();
    top_ = rows_.prev(*top_);
    bottom_ = rows_.prev(*bottom_);
    kit::window_scroll(-1);
    show_row(*top_, 0);
  }

  void line_on() {
    if (bottom_ == rows_.last()) return kit::beep();
    top_ = rows_.next(*top_);
    bottom_ = rows_.next(*bottom_);
    kit::window_scroll(1);
    show_row(*bottom_, height_ - 1);
  }

  void page_on() {
    if (whole_source_shown()) return kit::beep();
    if (!step(bottom_, static_cast<long>(height_))) return end();
    show_page(rows_.next(*bottom_));
  }

  void page_back() {
    if (whole_source_shown()) return kit::beep();
    const Row from = step(top_, -static_cast<long>(height_));
    if (!from) return home();
    show_page(from);
  }

  RowSource& rows_;
  std::uint8_t text_attr_;
  std::size_t height_ = 0;
  Row top_;
  Row bottom_;
};

}  // namespace

void page_rows(RowSource& rows, std::uint8_t text_attr) { Pager(rows, text_attr).run(); }

}  // namespace kelpday
