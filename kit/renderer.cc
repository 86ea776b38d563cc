#include "kit/renderer.h"

#include <langinfo.h>

#include <cstdlib>
#include <cstring>

#ifndef NCURSES_WIDECHAR
// Must come before curses.h, which declares the wide-character calls used in put_cell only when it
// is set.
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

#include "kit/cp437.h"
#include "kit/terminal_type.h"

namespace kelpday::kit {

int pc_to_ansi(int pc) { return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8); }

TermColors attr_to_colors(unsigned char attr, int colors) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x0F;  // the blink bit as a bright background
  TermColors tc;
  if (colors >= 16) {
    tc.fg = pc_to_ansi(fg);
    tc.bg = pc_to_ansi(bg);
  } else {
    tc.fg = pc_to_ansi(fg & 7);
    tc.bg = pc_to_ansi(bg & 7);
    tc.bold = (fg & 8) != 0;
  }
  return tc;
}

MonoStyle attr_to_mono(unsigned char attr) {
  const int fg = attr & 7;
  const int bg = (attr >> 4) & 7;
  // The light backgrounds become reverse video. So 0x71 is plain reverse, while 0x17, white on a
  // dark colour, is bold.
  const bool light_bg = (attr & 0x80) || bg == 2 || bg == 3 || bg == 6 || bg == 7;
  MonoStyle m;
  m.reverse = light_bg;
  m.bold = (attr & 0x08) || (!light_bg && bg != 0 && fg == 7);
  m.underline = !light_bg && bg == 0 && fg == 1;
  return m;
}

Renderer::Renderer(const RendererOptions& options) {
  out_ = options.out ? options.out : stdout;
  std::FILE* in = options.in ? options.in : stdin;
  const char* type = options.term.empty() ? std::getenv("TERM") : options.term.c_str();
  if (type == nullptr || *type == '\0') {
    reason_ = "TERM is not set";
    return;
  }
  // Asked first: ncurses would set up an unusable type (and keep memory of
  // one it does not know).
  if (auto problem = terminal_type_problem(type, fileno(out_))) {
    reason_ = *problem;
    return;
  }
  term_ = newterm(type, out_, in);
  if (term_ == nullptr) {
    reason_ = std::string("the terminal type ") + type + " cannot be set up";
    return;
  }
  set_term(term_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // the keypad's application mode: Grey + and -
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  switch (options.charset) {
    case Charset::kUnicode:
      unicode_ = true;
      break;
    case Charset::kAscii:
      unicode_ = false;
      break;
    case Charset::kAuto:
      unicode_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
      break;
  }
  const char* no_color = std::getenv("NO_COLOR");
  bool want_color = options.color == ColorMode::kColor ||
                    (options.color == ColorMode::kAuto && no_color == nullptr);
  if (want_color && has_colors() && start_color() == OK) {
    color_ = true;
    colors_ = COLORS;
  }
  const char* kmous = tigetstr(const_cast<char*>("kmous"));
  has_mouse_ = kmous != nullptr && kmous != reinterpret_cast<char*>(-1) && *kmous != '\0';
  getmaxyx(stdscr, rows_, cols_);
  ok_ = true;
}

Renderer::~Renderer() {
  if (term_ == nullptr) return;
  set_term(term_);
  if (!suspended_) {
    mousemask(0, nullptr);
    keypad(stdscr, FALSE);
    curs_set(1);
    endwin();
  }
  delscreen(term_);
}

bool Renderer::big_enough() const { return rows_ >= kRows && cols_ >= kCols; }

short Renderer::pair_for(unsigned char attr) {
  TermColors tc = attr_to_colors(attr, colors_);
  // One slot for each of the 256 colour combinations; a pair is made at its first use. With 16
  // colours 0x71 has foreground 4 and background 7, slot 4 * 16 + 7 = 71. When pairs run out the
  // slot stays 0, the terminal's default colours.
  const int key = (tc.fg & 15) * 16 + (tc.bg & 15);
  if (pairs_[key] == 0 && next_pair_ < COLOR_PAIRS && next_pair_ < 257) {
    if (init_pair(next_pair_, static_cast<short>(tc.fg), static_cast<short>(tc.bg)) == OK)
      pairs_[key] = next_pair_++;
  }
  return pairs_[key];
}

void Renderer::put_cell(int row, int col, const Cell& cell) {
  attr_t a = A_NORMAL;
  short pair = 0;
  if (color_) {
    pair = pair_for(cell.attr);
    if (attr_to_colors(cell.attr, colors_).bold) a |= A_BOLD;
  } else {
    MonoStyle m = attr_to_mono(cell.attr);
    if (m.bold) a |= A_BOLD;
    if (m.reverse) a |= A_REVERSE;
    if (m.underline) a |= A_UNDERLINE;
  }
  if (unicode_) {
    wchar_t wc[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), 0};
    cchar_t cc;
    setcchar(&cc, wc, a, pair, nullptr);
    mvadd_wch(row, col, &cc);
  } else {
    char acs = cp437_acs_letter(cell.ch);
    chtype ch = acs ? NCURSES_ACS(acs) : static_cast<unsigned char>(cp437_to_ascii(cell.ch));
    mvaddch(row, col, ch | a | COLOR_PAIR(pair));
  }
}

void Renderer::paint(const Screen& screen, bool all) {
  if (!ok_ || suspended_) return;
  set_term(term_);
  if (!big_enough()) {
    if (!notice_) {
      erase();
      mvaddstr(0, 0, kTooSmallNotice);
      notice_ = true;
    }
    curs_set(0);
    refresh();
    // The notice has overwritten the screen, so the first paint after the terminal grows must draw
    // every cell.
    valid_ = false;
    return;
  }
  if (notice_ || !valid_) all = true;
  if (all) {
    erase();
    // Makes the next refresh clear the terminal and send everything, even what ncurses believes is
    // there already.
    clearok(curscr, TRUE);
  }
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      Cell cell = screen.at(r, c);
      if (all || !(cell == shown_.at(r, c))) put_cell(r + top(), c + left(), cell);
    }
  shown_ = screen;
  notice_ = false;
  valid_ = true;
  const Cursor& cur = screen.cursor();
  if (cur.visible) {
    move(cur.row + top(), cur.col + left());
    curs_set(cur.shape_end - cur.shape_start >= 3 ? 2 : 1);
  } else {
    curs_set(0);
    move(cur.row + top(), cur.col + left());
  }
  refresh();
}

void Renderer::update(const Screen& screen) { paint(screen, false); }

void Renderer::redraw(const Screen& screen) { paint(screen, true); }

void Renderer::bell() {
  if (!ok_ || suspended_) return;
  set_term(term_);
  beep();
}

void Renderer::resize(int rows, int cols, const Screen& screen) {
  if (!ok_) return;
  set_term(term_);
  resizeterm(rows, cols);
  getmaxyx(stdscr, rows_, cols_);
  valid_ = false;
  // A notice already shown is written again for the new size.
  notice_ = false;
  paint(screen, true);
}

void Renderer::set_mouse(int level) {
  if (!ok_) return;
  set_term(term_);
  // Kept so that resume can switch the mouse on again after suspend has cleared the mask.
  mouse_level_ = level;
  mmask_t mask = level > 0 ? (BUTTON1_PRESSED | BUTTON2_PRESSED | BUTTON3_PRESSED) : 0;
  mousemask(mask, nullptr);
  refresh();
}

void Renderer::suspend() {
  if (!ok_ || suspended_) return;
  set_term(term_);
  // The screen stays as the program left it; only the modes go back, so a
  // child program writes on it as it would on the PC's screen.
  mousemask(0, nullptr);
  keypad(stdscr, FALSE);
  curs_set(1);
  refresh();
  // The program's modes must be saved before the shell's are put back, as resume restores them
  // from here.
  def_prog_mode();
  reset_shell_mode();
  suspended_ = true;
}

void Renderer::resume(const Screen& screen) {
  if (!ok_ || !suspended_) return;
  set_term(term_);
  reset_prog_mode();
  // Cleared before the paint below, which returns at once while suspended_ is set.
  suspended_ = false;
  keypad(stdscr, TRUE);
  if (mouse_level_ > 0) set_mouse(mouse_level_);
  valid_ = false;
  paint(screen, true);
}

}  // namespace kelpday::kit
