#include "manager/viewer.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "kit/error_popup.h"
#include "kit/input.h"
#include "kit/window.h"
#include "manager/line_index.h"
#include "manager/pager.h"
#include "platform/file.h"

namespace kelpday {
namespace {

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

// The lines of the file, a row each, read again from their offsets.
class LogRows : public RowSource {
 public:
  LogRows(File& file, const LineIndex& lines, std::size_t width)
      : file_(file), lines_(lines), width_(width) {}

  std::optional<RowPos> first() override { return row(0); }
  std::optional<RowPos> last() override {
    return lines_.empty() ? std::nullopt : row(lines_.size() - 1);
  }
  std::optional<RowPos> next(const RowPos& r) override { return row(r.at + 1); }
  std::optional<RowPos> prev(const RowPos& r) override {
    return r.at == 0 ? std::nullopt : row(r.at - 1);
  }
  std::string text(const RowPos& r) override {
    return shown_text(read_line_at(file_, lines_.offset(static_cast<std::size_t>(r.at))), width_);
  }

 private:
  std::optional<RowPos> row(std::uint64_t line) const {
    if (line >= lines_.size()) return std::nullopt;
    return RowPos{line, 0};
  }

  File& file_;
  const LineIndex& lines_;
  std::size_t width_;
};

}  // namespace

int view_file(std::string_view file_name, std::optional<std::string_view> title, int top, int left,
              int bottom, int right, int border, std::uint8_t border_attr, std::uint8_t text_attr,
              std::uint8_t shadow_attr) {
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
  LogRows rows(file, lines,
               static_cast<std::size_t>(std::max(0, kit::window_info()->inner_width())));
  page_rows(rows, text_attr);
  kit::window_close();
  return 0;
}

}  // namespace kelpday
