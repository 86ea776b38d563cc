/*
 * Indexes where each line of a text file starts, then reads back from the file just the lines that
 * come into view. view_file runs the steps in order: open the file, index it under a temporary
 * box, open the viewer window, run a Viewer on file and index. The Viewer turns keys into moves
 * and keeps the first and last line shown as a pair, which it compares with the ends of the index
 * to tell when a move is impossible. It takes its size from the current window, so that window has
 * to be open first.
 */
#include "manager/viewer.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "kit/error_popup.h"
#include "kit/input.h"
#include "kit/keys.h"
#include "kit/window.h"
#include "manager/line_index.h"
#include "platform/file.h"

namespace kelpday {
namespace {

// Stands for no line. In an empty file both ends and both shown lines have this value, so the
// comparisons find them equal and every move just rings.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The box shown while the reading pass runs: its handle, 0 when it could
// not be opened (the pass runs without it).
kit::WindowHandle open_reading_box(std::uint8_t shadow_attr) {
  const kit::WindowHandle box = kit::window_open(9, 26, 13, 55, 0, 0x1f, 0x1f);
  if (box == 0) return 0;
  kit::window_shadow(shadow_attr);
  constexpr std::string_view kText = "Reading selected file";
  const int inner = kit::window_info()->inner_width();
  // The box spans columns 26-55, which leaves 28 inside: the 21 characters start at (28 - 21) / 2
  // = 3, screen column 30.
  kit::window_write_at(1, (inner - static_cast<int>(kText.size())) / 2, kText, 0x1f);
  kit::refresh();
  return box;
}

// The window and the keys, with the lines shown on its first and last row.
class Viewer {
 public:
  Viewer(File& file, const LineIndex& lines, std::uint8_t text_attr)
      : file_(file), lines_(lines), text_attr_(text_attr) {
    const kit::Window* w = kit::window_info();
    // A window without an interior still takes keys; its page is one line.
    height_ = static_cast<std::size_t>(std::max(1, w->inner_height()));
    width_ = static_cast<std::size_t>(std::max(0, w->inner_width()));
  }

  void run() {
    home();
    while (true) {
      switch (kit::read_key()) {
        case kit::kKeyHome: home(); break;
        case kit::kKeyEnd: end(); break;
        case kit::kKeyUp:
        case kit::kKeyLeft: line_back(); break;
        case kit::kKeyDown:
        case kit::kKeyRight: line_on(); break;
        case kit::kKeyPgUp: page_back(); break;
        case kit::kKeyPgDn: page_on(); break;
        case kit::kKeyEsc: return;
        default: kit::beep(); break;
      }
    }
  }

 private:
  // The list's ends; none for an empty file.
  std::size_t first() const { return lines_.empty() ? kNone : 0; }
  std::size_t last() const { return lines_.empty() ? kNone : lines_.size() - 1; }
  bool whole_file_shown() const { return top_ == first() && bottom_ == last(); }

  void show_line(std::size_t line, std::size_t row) {
    const std::string text = shown_text(read_line_at(file_, lines_.offset(line)), width_);
    kit::window_write_at(static_cast<int>(row), 0, text, text_attr_);
  }

  void show_page(std::size_t from) {
    kit::window_clear(text_attr_);
    top_ = from;
    std::size_t row = 0;
    for (std::size_t line = from; row < height_ && line < lines_.size(); ++line, ++row) {
      show_line(line, row);
      bottom_ = line;
    }
  }

  void home() {
    if (top_ == first()) return kit::beep();
    show_page(first());
  }

  void end() {
    if (bottom_ == last()) return kit::beep();
    // The test comes before the subtraction because the values are unsigned and would wrap. With
    // 50 lines and 19 rows the page starts at 49 - 18 = 31, the 50th line on the last row.
    show_page(last() >= height_ - 1 ? last() - (height_ - 1) : 0);
  }

  void line_back() {
    if (top_ == first()) return kit::beep();
    --top_;
    --bottom_;
    kit::window_scroll(-1);
    show_line(top_, 0);
  }

  void line_on() {
    if (bottom_ == last()) return kit::beep();
    ++top_;
    ++bottom_;
    kit::window_scroll(1);
    show_line(bottom_, height_ - 1);
  }

  void page_on() {
    if (whole_file_shown()) return kit::beep();
    // Fewer lines left than a page: go to the last page, so that no part-filled one appears. At
    // the end already, end() rings.
    if (last() - bottom_ < height_) return end();
    show_page(bottom_ + 1);
  }

  void page_back() {
    if (whole_file_shown()) return kit::beep();
    if (top_ - first() < height_) return home();
    show_page(top_ - height_);
  }

  File& file_;
  const LineIndex& lines_;
  std::uint8_t text_attr_;
  std::size_t height_ = 0;
  std::size_t width_ = 0;
  std::size_t top_ = kNone;
  std::size_t bottom_ = kNone;
};

}  // namespace

int view_file(std::string_view file_name, std::optional<std::string_view> title, int top,
              int left, int bottom, int right, int border, std::uint8_t border_attr,
              std::uint8_t text_attr, std::uint8_t shadow_attr) {
  File file;
  if (!file.open(file_name, "rb")) {
    kit::error_popup("Error opening " + std::string(file_name));
    return 1;
  }
  const kit::WindowHandle box = open_reading_box(shadow_attr);
  LineIndex lines;
  const bool read = lines.build(file);
  if (!read) kit::error_popup("Out of memory in wfilenvu");
  if (box != 0) kit::window_close();
  if (!read) return 1;

  if (kit::window_open(top, left, bottom, right, border, border_attr, text_attr) == 0) return 0;
  if (title) kit::window_title(*title, border_attr);
  // The Viewer holds references to file and lines, so both have to outlive run().
  Viewer(file, lines, text_attr).run();
  kit::window_close();
  return 0;
}

}  // namespace kelpday
