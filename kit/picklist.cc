#include "kit/picklist.h"

#include <algorithm>
#include <cctype>

#include "kit/input.h"
#include "kit/window.h"

namespace kelpday::kit {

int pick_list_right(const PickList& p) {
  std::size_t longest = p.longest;
  if (!p.entry) {
    for (const std::string& e : p.entries) longest = std::max(longest, e.size());
  }
  // With a border the right edge is one past the text: left 35 and 6 characters give 42. Border 5
  // takes no columns, so the edge is the last character, 40.
  return p.left + static_cast<int>(longest) + (p.border == 5 ? -1 : 1);
}

int pick_list(const PickList& p) {
  const int right = p.right < 0 ? pick_list_right(p) : p.right;
  WindowHandle w = window_open(p.top, p.left, p.bottom, right, p.border, p.border_attr, p.attr);
  if (w == 0) return -1;
  if (p.open_action) p.open_action();
  window_activate(w);
  const Window* win = window_info(w);
  const int n = p.entry ? std::max(p.entry_count, 0) : static_cast<int>(p.entries.size());
  auto text = [&](int i) { return p.entry ? p.entry(i) : p.entries[static_cast<std::size_t>(i)]; };
  const int rows = win->inner_height();
  const int width = win->inner_width();
  if (n == 0 || rows <= 0) {
    window_close();
    return -1;
  }
  int cur = std::clamp(p.start, 0, n - 1);
  int first = std::max(0, cur - rows + 1);
  auto draw = [&] {
    for (int r = 0; r < rows; ++r) {
      int i = first + r;
      std::string line = i < n ? text(i) : std::string();
      line.resize(static_cast<std::size_t>(width), ' ');
      window_write_at(r, 0, line, i == cur ? p.bar_attr : p.attr);
    }
    window_goto(cur - first, 0);
  };
  auto first_byte = [&](int i) -> char {
    if (p.entry && p.initial) return p.initial(i);
    const std::string e = text(i);
    return e.empty() ? '\0' : e[0];
  };
  auto next_with = [&](unsigned char c) {
    const int wanted = std::toupper(c);
    for (int k = 1; k <= n; ++k) {
      int j = (cur + k) % n;
      const auto first = static_cast<unsigned char>(first_byte(j));
      if (first != 0 && std::toupper(first) == wanted) return j;
    }
    return cur;
  };

  int result = -2;
  while (result == -2) {
    if (cur < first) first = cur;
    if (cur >= first + rows) first = cur - rows + 1;
    draw();
    Event e = read_event();
    if (e.mouse) {
      const Window* now = window_info(w);
      int r = e.row - now->inner_top(), c = e.col - now->inner_left();
      if (e.button == MouseButton::kLeft && r >= 0 && r < rows && c >= 0 && c < width &&
          first + r < n) {
        cur = first + r;
        result = cur;
      } else if (e.button == MouseButton::kRight && (mouse_level() & 1)) {
        result = -1;
      }
      continue;
    }
    switch (e.key) {
      case kKeyUp:
        cur = std::max(cur - 1, 0);
        break;
      case kKeyDown:
        cur = std::min(cur + 1, n - 1);
        break;
      case kKeyPgUp:
        cur = std::max(cur - rows, 0);
        break;
      case kKeyPgDn:
        cur = std::min(cur + rows, n - 1);
        break;
      case kKeyHome:
        cur = 0;
        break;
      case kKeyEnd:
        cur = n - 1;
        break;
      case kKeyEnter:
        result = cur;
        break;
      case kKeyEsc:
        result = -1;
        break;
      default: {
        unsigned char c = key_char(e.key);
        if (c > ' ' && c < 0x7F) cur = next_with(c);
      }
    }
  }
  window_activate(w);
  window_close();
  return result;
}

}  // namespace kelpday::kit
