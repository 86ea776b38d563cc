#include "platform/ansi_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/code_page_437.h"
#include "platform/sgr_screen.h"
#include "platform/terminal_filter.h"

namespace kelpday {
namespace {

// ANSI numbers red 1 and blue 4; the PC numbers blue 1 and red 4.
int pc_colour(int ansi) { return (ansi & 0x0A) | (ansi & 1) << 2 | (ansi & 4) >> 2; }

struct VTermFree {
  void operator()(VTerm* vt) const { vterm_free(vt); }
};

// The rows the input changed: below the last of them every cell is as the
// reset left it, blank in light grey on black, and need not be asked for.
int damaged_rows(VTermRect rect, void* rows_end) {
  int& end = *static_cast<int*>(rows_end);
  end = std::max(end, rect.end_row);
  return 1;
}

}  // namespace

int ansi_rows_needed(std::string_view bytes) {
  long lines = 0;
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (lines < kMaxAnsiRows) {
    at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (at == nullptr) break;
    ++lines;
    ++at;
  }
  return static_cast<int>(std::clamp<long>(lines + 1, kAnsiRows, kMaxAnsiRows));
}

std::uint8_t pc_attribute(int ansi_fg, int ansi_bg, bool bold, bool blink, bool reverse) {
  if (bold && ansi_fg < 8) ansi_fg += 8;
  int fg = pc_colour(ansi_fg), bg = pc_colour(ansi_bg) & 7;
  if (reverse) {
    const int t = fg & 7;
    fg = bg | (fg & 8);
    bg = t;
  }
  return static_cast<std::uint8_t>((blink ? 0x80 : 0) | bg << 4 | fg);
}

AnsiScreen render_ansi(std::string_view bytes) {
  AnsiScreen s;
  if (lay_out_sgr_screen(bytes, s)) return s;
  return render_ansi_emulated(bytes);
}

AnsiScreen render_ansi_emulated(std::string_view bytes) {
  AnsiScreen s;
  s.rows = ansi_rows_needed(bytes);
  s.cells.assign(static_cast<std::size_t>(s.rows) * kAnsiColumns, AnsiCell{});
  const std::unique_ptr<VTerm, VTermFree> vt(vterm_new(s.rows, kAnsiColumns));
  vterm_set_utf8(vt.get(), 1);
  VTermScreen* screen = vterm_obtain_screen(vt.get());
  vterm_screen_reset(screen, 1);
  int rows_end = 0;
  VTermScreenCallbacks callbacks{};
  callbacks.damage = damaged_rows;  // a scroll, with no moverect, damages what it moves
  vterm_screen_set_callbacks(screen, &callbacks, &rows_end);
  // A caller's terminal takes LF as a new line; the emulator saves and
  // restores the cursor with ESC 7 and ESC 8 only. Every ESC left in the
  // filtered text begins a sequence the filter passed.
  const std::string text = filter_for_terminal(bytes, true);
  std::string fed;
  fed.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) fed += '\r';
    if (text.compare(i, 3, "\x1B[s") == 0 || text.compare(i, 3, "\x1B[u") == 0) {
      fed += text[i + 2] == 's' ? "\x1B"
                                  "7"
                                : "\x1B"
                                  "8";
      i += 2;
      continue;
    }
    fed += text[i];
  }
  vterm_input_write(vt.get(), fed.data(), fed.size());
  vterm_screen_flush_damage(screen);

  for (int r = 0; r < std::min(rows_end, s.rows); ++r) {
    for (int c = 0; c < kAnsiColumns; ++c) {
      VTermScreenCell vc;
      if (!vterm_screen_get_cell(screen, VTermPos{r, c}, &vc)) continue;
      AnsiCell& cell = s.cells[static_cast<std::size_t>(r) * kAnsiColumns + c];
      const char32_t cp = vc.chars[0];
      if (cp != 0) {
        cell.ch = cp437_byte(cp).value_or('?');
        s.used_rows = r + 1;
      }
      const int fg = VTERM_COLOR_IS_INDEXED(&vc.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&vc.fg)
                         ? vc.fg.indexed.idx & 15
                         : 7;
      const int bg = VTERM_COLOR_IS_INDEXED(&vc.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&vc.bg)
                         ? vc.bg.indexed.idx & 15
                         : 0;
      cell.attr = pc_attribute(fg, bg, vc.attrs.bold, vc.attrs.blink, vc.attrs.reverse);
      if (cell.attr != 0x07) s.used_rows = std::max(s.used_rows, r + 1);
    }
  }
  s.used_rows = std::max(s.used_rows, 1);
  return s;
}

}  // namespace kelpday
