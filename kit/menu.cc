#include "kit/menu.h"

#include <cctype>

#include "kit/help.h"
#include "kit/input.h"
#include "kit/state.h"
#include "kit/status.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

// Why a pull-down closed, except that kFail keeps it open. kEsc also covers a pull-down with no
// items or whose window did not open.
enum class Outcome { kEnd, kEsc, kLeft, kRight, kFail, kBarPress };

int upper(int c) { return std::toupper(static_cast<unsigned char>(c)); }

bool is_hot_char(unsigned char c) { return c > ' ' && c < 0x7F; }

int item_width(const Menu& m, const MenuItem& it) {
  return m.bar_width > 0 ? m.bar_width : static_cast<int>(it.text.size());
}

int hot_position(const MenuItem& it) {
  if (it.hot_key == 0) return -1;
  // An exact-case match wins over an earlier letter in the other case: 'd' in "Data add" gives 6,
  // not 0.
  auto exact = it.text.find(it.hot_key);
  if (exact != std::string::npos) return static_cast<int>(exact);
  for (std::size_t i = 0; i < it.text.size(); ++i)
    if (upper(it.text[i]) == upper(it.hot_key)) return static_cast<int>(i);
  return -1;
}

void draw_item(const Menu& m, int i, bool selected) {
  const MenuItem& it = m.items[static_cast<std::size_t>(i)];
  std::string text = it.text;
  // A fixed bar_width pads short texts and cuts longer ones: width 6 turns "View log" into "View
  // l".
  text.resize(static_cast<std::size_t>(std::max(item_width(m, it), 0)), ' ');
  if (selected) {
    window_write_at(it.row, it.col, text, m.attrs.bar);
    return;
  }
  window_write_at(it.row, it.col, text, it.selectable ? m.attrs.text : m.attrs.unselectable);
  int hot = hot_position(it);
  if (it.selectable && hot >= 0) window_paint(it.row, it.col + hot, 1, m.attrs.hot_key);
}

int first_selectable(const Menu& m) {
  for (std::size_t i = 0; i < m.items.size(); ++i)
    if (m.items[i].selectable) return static_cast<int>(i);
  return 0;
}

int start_index(const Menu& m) {
  int n = static_cast<int>(m.items.size());
  // The range check covers -1 before the first run and an items list that has shrunk since the
  // last one.
  if (m.remember && m.last >= 0 && m.last < n) return m.last;
  for (int i = 0; i < n; ++i)
    if (m.items[static_cast<std::size_t>(i)].tag == m.start_tag && m.start_tag != 0) return i;
  return first_selectable(m);
}

// The next selectable item from cur in steps of dir, wrapping around.
int step(const Menu& m, int cur, int dir) {
  int n = static_cast<int>(m.items.size());
  for (int k = 1; k <= n; ++k) {
    // C++ remainders take the dividend's sign, so n is added to stay non-negative: n = 5, cur = 0,
    // dir = -1 gives -1, then 4. At k = n the search is back at cur.
    int j = ((cur + dir * k) % n + n) % n;
    if (m.items[static_cast<std::size_t>(j)].selectable) return j;
  }
  return cur;
}

int last_selectable(const Menu& m) {
  for (int i = static_cast<int>(m.items.size()) - 1; i >= 0; --i)
    if (m.items[static_cast<std::size_t>(i)].selectable) return i;
  return 0;
}

// The first item after cur (cur itself last) whose hot key is c; -1 if none.
int find_hot(const Menu& m, int cur, int c) {
  int n = static_cast<int>(m.items.size());
  // With Alpha, Apple, Axe, Quit and cur = 2, 'a' tries 3, then 0, and returns Alpha, so repeated
  // presses cycle through items sharing a key.
  for (int k = 1; k <= n; ++k) {
    int j = (cur + k) % n;
    const MenuItem& it = m.items[static_cast<std::size_t>(j)];
    if (it.selectable && it.hot_key != 0 && upper(it.hot_key) == upper(c)) return j;
  }
  return -1;
}

// The item of menu m (shown in window w) under a screen position, or -1.
int item_at(const Menu& m, WindowHandle w, int row, int col) {
  const Window* win = window_info(w);
  if (win == nullptr) return -1;
  for (std::size_t i = 0; i < m.items.size(); ++i) {
    const MenuItem& it = m.items[i];
    // Item positions count from the window's interior, event positions from the screen. With
    // inner_left 7, col 0 and width 6, columns 7 to 12 hit and 13 misses.
    int r = win->inner_top() + it.row, c = win->inner_left() + it.col;
    if (it.selectable && row == r && col >= c && col < c + item_width(m, it))
      return static_cast<int>(i);
  }
  return -1;
}

void run_action(const MenuItem& it, WindowHandle w) {
  if (!it.action) return;
  help_push();
  it.action();
  help_pop();
  // The action may leave another window current, and the menu's drawing names no window.
  window_activate(w);
}

// One open menu. m refers to the caller's Menu, so the remembered index outlives the run, while
// win and cur last as long as the loop.
struct Level {
  Menu& m;
  WindowHandle win = 0;
  int cur = 0;
};

int open_menu(Level& lv) {
  Menu& m = lv.m;
  lv.win = window_open(m.top, m.left, m.bottom, m.right, m.border, m.border_attr, m.attr);
  if (lv.win == 0) return kit_status() ? kit_status() : kBadCoords;
  if (m.open_action) m.open_action();
  // open_action may have changed the current window, and the items are drawn into the current one.
  window_activate(lv.win);
  lv.cur = start_index(m);
  for (std::size_t i = 0; i < m.items.size(); ++i) draw_item(m, static_cast<int>(i), false);
  return kOk;
}

// Clears the old highlight but does not draw the new one; rest_on must follow to show it and to
// update the tag, help and remembered index.
void select(Level& lv, int i) {
  if (i == lv.cur) return;
  draw_item(lv.m, lv.cur, false);
  lv.cur = i;
}

void rest_on(Level& lv) {
  const MenuItem& it = lv.m.items[static_cast<std::size_t>(lv.cur)];
  draw_item(lv.m, lv.cur, true);
  if (lv.m.remember) lv.m.last = lv.cur;
  kit_state().menu_tag = it.tag;
  if (it.help != 0) help_set_category(it.help);
}

// Declared early because it and choose_in_pulldown call each other, one round per nested
// pull-down. bar is null when the top menu is not horizontal; *pressed is written only when the
// result is kBarPress.
Outcome run_pulldown(Menu& m, const Level* bar, int* pressed);

// Chooses the current item of a pull-down. kFail means "go on".
Outcome choose_in_pulldown(Level& lv, const Level* bar, int* pressed) {
  const MenuItem& it = lv.m.items[static_cast<std::size_t>(lv.cur)];
  if (it.submenu) {
    Outcome o = run_pulldown(*it.submenu, bar, pressed);
    window_activate(lv.win);
    // Left, Right and Esc from a nested pull-down close just that one; an end of run or a press on
    // the bar closes all levels.
    if (o == Outcome::kEnd || o == Outcome::kBarPress) return o;
    return Outcome::kFail;
  }
  run_action(it, lv.win);
  if (it.ends_run) return Outcome::kEnd;
  return Outcome::kFail;
}

Outcome run_pulldown(Menu& m, const Level* bar, int* pressed) {
  if (m.items.empty()) return Outcome::kEsc;
  Level lv{m};
  if (open_menu(lv) != kOk) return Outcome::kEsc;
  const int outer_tag = kit_state().menu_tag;
  Outcome result = Outcome::kEsc;
  for (bool done = false; !done;) {
    rest_on(lv);
    Event e = read_event();
    bool choose = false;
    if (e.mouse) {
      int i = item_at(m, lv.win, e.row, e.col);
      if (i >= 0) {
        select(lv, i);
        choose = true;
      } else if (bar != nullptr && e.button == MouseButton::kLeft &&
                 (i = item_at(bar->m, bar->win, e.row, e.col)) >= 0) {
        if (i != bar->cur) {
          *pressed = i;
          result = Outcome::kBarPress;
          done = true;
        }
      } else if (e.button == MouseButton::kRight && (mouse_level() & 1)) {
        done = true;
      }
    } else {
      switch (e.key) {
        case kKeyUp:
          select(lv, step(m, lv.cur, -1));
          break;
        case kKeyDown:
          select(lv, step(m, lv.cur, 1));
          break;
        case kKeyHome:
          select(lv, first_selectable(m));
          break;
        case kKeyEnd:
          select(lv, last_selectable(m));
          break;
        case kKeyLeft:
          result = Outcome::kLeft;
          done = true;
          break;
        case kKeyRight:
          result = Outcome::kRight;
          done = true;
          break;
        case kKeyEsc:
          result = Outcome::kEsc;
          done = true;
          break;
        case kKeyEnter:
          choose = true;
          break;
        default: {
          int hot = is_hot_char(key_char(e.key)) ? find_hot(m, lv.cur, key_char(e.key)) : -1;
          if (hot >= 0) {
            select(lv, hot);
            choose = true;
          }
        }
      }
    }
    if (choose) {
      rest_on(lv);
      Outcome o = choose_in_pulldown(lv, bar, pressed);
      if (o != Outcome::kFail) {
        result = o;
        done = true;
      }
    }
  }
  window_activate(lv.win);
  window_close();
  kit_state().menu_tag = outer_tag;
  return result;
}

// Runs the bar (or a menu run on its own). Returns the menu_run result.
int run_top(Menu& m) {
  if (m.items.empty()) return kNoFields;
  Level lv{m};
  if (int st = open_menu(lv); st != kOk) return st;
  const bool horizontal = m.orientation == MenuOrientation::kHorizontal;
  const Key prev_key = horizontal ? kKeyLeft : kKeyUp;
  const Key next_key = horizontal ? kKeyRight : kKeyDown;
  const int outer_tag = kit_state().menu_tag;
  bool dropped = false;  // Left/Right came out of a pull-down
  int result = kOk;
  int pending = -1;  // an item to choose without reading a key
  for (bool done = false; !done;) {
    rest_on(lv);
    const MenuItem* it = &m.items[static_cast<std::size_t>(lv.cur)];
    bool choose = false;
    if (pending >= 0) {
      select(lv, pending);
      pending = -1;
      choose = true;
    } else if (dropped && it->submenu) {
      choose = true;
    } else {
      Event e = read_event();
      if (e.mouse) {
        int i = item_at(m, lv.win, e.row, e.col);
        if (i >= 0) {
          select(lv, i);
          choose = true;
        } else if (e.button == MouseButton::kRight && (mouse_level() & 1) && esc_enabled()) {
          result = kEscape;
          done = true;
        }
      } else if (e.key == prev_key) {
        select(lv, step(m, lv.cur, -1));
      } else if (e.key == next_key) {
        select(lv, step(m, lv.cur, 1));
      } else if (e.key == kKeyHome) {
        select(lv, first_selectable(m));
      } else if (e.key == kKeyEnd) {
        select(lv, last_selectable(m));
      } else if (e.key == kKeyEnter || (horizontal && e.key == kKeyDown && it->submenu)) {
        choose = true;
      } else if (e.key == kKeyEsc) {
        if (esc_enabled()) {
          result = kEscape;
          done = true;
        }
      } else if (is_hot_char(key_char(e.key))) {
        int hot = find_hot(m, lv.cur, key_char(e.key));
        if (hot >= 0) {
          select(lv, hot);
          choose = true;
        }
      }
    }
    if (!choose || done) continue;
    rest_on(lv);
    it = &m.items[static_cast<std::size_t>(lv.cur)];
    if (it->submenu) {
      int pressed = -1;
      Outcome o = run_pulldown(*it->submenu, horizontal ? &lv : nullptr, &pressed);
      window_activate(lv.win);
      switch (o) {
        case Outcome::kEnd:
          done = true;
          break;
        case Outcome::kLeft:
          select(lv, step(m, lv.cur, -1));
          dropped = true;
          break;
        case Outcome::kRight:
          select(lv, step(m, lv.cur, 1));
          dropped = true;
          break;
        case Outcome::kBarPress:
          pending = pressed;
          break;
        default:
          dropped = false;
          break;
      }
    } else {
      run_action(*it, lv.win);
      if (it->ends_run) done = true;
    }
  }
  window_activate(lv.win);
  window_close();
  kit_state().menu_tag = outer_tag;
  return result;
}

}  // namespace

int menu_run(Menu& menu) { return run_top(menu); }

int menu_current_tag() { return kit_state().menu_tag; }

}  // namespace kelpday::kit
