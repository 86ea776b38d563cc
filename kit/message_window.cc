#include "kit/message_window.h"

#include <algorithm>

#include "kit/input.h"
#include "kit/keys.h"
#include "kit/screen.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

constexpr int kTopRow = 2, kBottomRow = 22;
constexpr std::size_t kMaxText = kCols - 4;  // a blank each side, in the border
constexpr std::size_t kIndent = 4;
constexpr std::uint8_t kBorderAttr = 0x74, kAttr = 0x71;
constexpr const char* kScrollHint = "[ Up/Down, PgUp/PgDn scroll; Esc closes ]";

void draw(const std::vector<std::string>& rows, int first, int height) {
  window_clear(kAttr);
  for (int r = 0; r < height && first + r < static_cast<int>(rows.size()); ++r) {
    window_write_at(r, 1, rows[static_cast<std::size_t>(first) + static_cast<std::size_t>(r)],
                    kAttr);
  }
}

}  // namespace

std::vector<std::string> wrap_line(std::string_view line, std::size_t width) {
  std::vector<std::string> rows;
  std::size_t room = width;
  do {
    std::size_t take = std::min(room, line.size());
    // Break at the last blank that fits, when there is one.
    if (take < line.size()) {
      const std::size_t blank = line.substr(0, take + 1).find_last_of(' ');
      if (blank != std::string_view::npos && blank > 0) take = blank;
    }
    rows.push_back((rows.empty() ? "" : std::string(kIndent, ' ')) +
                   std::string(line.substr(0, take)));
    line.remove_prefix(take);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    room = width - kIndent;
  } while (!line.empty());
  return rows;
}

void show_message(std::string_view title, const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    for (std::string& row : wrap_line(line, kMaxText)) rows.push_back(std::move(row));
  }
  std::size_t widest = title.size() + 2;
  for (const std::string& row : rows) widest = std::max(widest, row.size());
  const int max_height = kBottomRow - kTopRow - 1;
  const int height = std::clamp(static_cast<int>(rows.size()), 1, max_height);
  const bool scrolls = static_cast<int>(rows.size()) > height;
  if (scrolls) widest = std::max(widest, std::char_traits<char>::length(kScrollHint) + 2);
  const int width = static_cast<int>(std::min(widest, kMaxText)) + 4;
  // Rows 2-22 are 21 rows; one row of text makes a window 3 high, so top = 2 + (21 - 3) / 2 = 11.
  const int top = kTopRow + (kBottomRow - kTopRow + 1 - (height + 2)) / 2;
  const int left = (kCols - width) / 2;
  if (window_open(top, left, top + height + 1, left + width - 1, 2, kBorderAttr, kAttr) == 0) {
    return;
  }
  window_shadow();
  window_title(title, kBorderAttr);
  if (scrolls) window_bottom_text(kScrollHint, 2, kBorderAttr);
  const int last_first = static_cast<int>(rows.size()) - height;
  int first = 0;
  for (;;) {
    draw(rows, first, height);
    const Key k = wait_key();
    if (k == kKeyEnter || k == kKeyEsc || k == kKeyGreyEnter) break;
    int to = first;
    if (k == kKeyDown) to = first + 1;
    if (k == kKeyUp) to = first - 1;
    if (k == kKeyPgDn) to = first + height;
    if (k == kKeyPgUp) to = first - height;
    if (k == kKeyHome) to = 0;
    if (k == kKeyEnd) to = last_first;
    // With no rows last_first is 0 - 1 = -1; the max keeps the upper bound from falling below the
    // lower, which std::clamp requires.
    first = std::clamp(to, 0, std::max(last_first, 0));
  }
  window_close();
}

}  // namespace kelpday::kit
