#include "manager/screen_viewer.h"

#include <algorithm>

#include "common/error.h"
#include "kit/cp437.h"
#include "kit/input.h"
#include "kit/keys.h"
#include "kit/window.h"
#include "platform/ansi_screen.h"

namespace kelpday {
namespace {

constexpr std::uint8_t kTitleAttr = 0x70;

void draw(const std::string& title, const AnsiScreen& screen, int top) {
  std::string line = " " + kit::utf8_to_cp437(title);
  line.resize(kAnsiColumns, ' ');
  kit::window_write_at(0, 0, line, kTitleAttr);
  for (int r = 0; r < kScreenRows; ++r) {
    for (int c = 0; c < kAnsiColumns; ++c) {
      const AnsiCell cell = top + r < screen.rows ? screen.at(top + r, c) : AnsiCell{};
      kit::window_write_at(r + 1, c, std::string(1, static_cast<char>(cell.ch)), cell.attr);
    }
  }
}

}  // namespace

void view_screen(ScreenSource& source) {
  if (kit::window_open(0, 0, 24, 79, 5, 0x07, 0x07) == 0) error_exit(3);
  bool load = true;
  std::string title;
  AnsiScreen screen;
  int top = 0;
  for (;;) {
    if (load) {
      // The bytes first: a file that cannot be read puts why in the title.
      screen = render_ansi(source.bytes());
      title = source.title();
      top = std::min(top, std::max(0, screen.used_rows - kScreenRows));
      load = false;
    }
    draw(title, screen, top);
    const kit::Key key = kit::read_key();
    const unsigned char ch = kit::key_char(key);
    const int last_top = std::max(0, screen.used_rows - kScreenRows);
    if (key == kit::kKeyEsc) break;
    if (key == kit::kKeyPgDn || key == kit::kKeyPgUp || key == kit::kKeyHome) {
      const int to = key == kit::kKeyHome   ? 0
                     : key == kit::kKeyPgDn ? std::min(top + kScreenRows, last_top)
                                            : std::max(top - kScreenRows, 0);
      if (to == top) kit::beep();
      top = to;
    } else if (key == kit::kKeyGreyPlus || key == kit::kKeyGreyMinus || ch == '+' || ch == '-') {
      const int delta = key == kit::kKeyGreyPlus || ch == '+' ? 1 : -1;
      if (source.step_day(delta)) {
        load = true;
      } else {
        kit::beep();
      }
    } else if (ch == 'p' || ch == 'P') {
      source.toggle_plain();
      load = true;
    } else {
      kit::beep();
    }
  }
  kit::window_close();
}

}  // namespace kelpday
