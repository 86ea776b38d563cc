#include "kit/window.h"

#include <algorithm>

#include "kit/state.h"
#include "kit/status.h"

namespace kelpday::kit {
namespace {

// Records the status and hands it back, so a caller can fail in one return statement. The
// operations here return kOk without clearing a status recorded earlier.
int fail(int status) {
  kit_state().status = status;
  return status;
}

Window* current() {
  auto& ws = kit_state().windows;
  return ws.empty() ? nullptr : ws.back().get();
}

Window* find(WindowHandle h) {
  for (auto& w : kit_state().windows)
    if (w->handle == h) return w.get();
  return nullptr;
}

Cell& cell_of(Window& w, int row, int col) {  // window-relative, border included
  return w.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(w.width()) +
                 static_cast<std::size_t>(col)];
}

// Puts a cell of the window, and on the screen when the window is in front.
void put(Window& w, int row, int col, Cell c) {
  if (row < 0 || col < 0 || row >= w.height() || col >= w.width()) return;
  cell_of(w, row, col) = c;
  if (&w == current()) kit_state().screen.put(w.top + row, w.left + col, c);
}

// limit is the first window column not written. Border texts pass width - 1 to spare the right
// corner; interior text passes the column just after the interior.
void put_text(Window& w, int row, int col, std::string_view text, std::uint8_t attr, int limit) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < limit; ++i)
    put(w, row, col + static_cast<int>(i), Cell{static_cast<std::uint8_t>(text[i]), attr});
}

void draw_title(Window& w) {
  if (!w.has_title || w.border == 5) return;
  int inner = w.width() - 2;
  std::string_view t = w.title.text;
  int col;
  if (static_cast<int>(t.size()) > inner) {
    col = 1;
    t = t.substr(0, static_cast<std::size_t>(std::max(inner, 0)));
  } else {
    // Centred over the full width: 6 characters in a window 25 wide start at column (25 - 6) / 2 =
    // 9. An odd space left over falls to the right.
    col = (w.width() - static_cast<int>(t.size())) / 2;
  }
  put_text(w, 0, col, t, w.title.attr, w.width() - 1);
}

void draw_border(Window& w) {
  if (w.border == 5) return;
  BorderChars b = border_chars(w.border);
  int h = w.height(), wd = w.width();
  std::uint8_t a = w.border_attr;
  for (int c = 1; c < wd - 1; ++c) {
    put(w, 0, c, {b.top, a});
    put(w, h - 1, c, {b.bottom, a});
  }
  for (int r = 1; r < h - 1; ++r) {
    put(w, r, 0, {b.side_left, a});
    put(w, r, wd - 1, {b.side_right, a});
  }
  put(w, 0, 0, {b.top_left, a});
  put(w, 0, wd - 1, {b.top_right, a});
  put(w, h - 1, 0, {b.bottom_left, a});
  put(w, h - 1, wd - 1, {b.bottom_right, a});
  // The texts go on after the lines: redrawing the lines first wipes an old title or bottom text,
  // so a shorter one leaves no tail.
  draw_title(w);
  for (const BorderText& t : w.bottom_texts) put_text(w, h - 1, t.col, t.text, t.attr, wd - 1);
}

// Rebuilds the screen from the cells under every window and the windows,
// bottom first, each window's shadow laid on what is under it.
void compose() {
  KitState& s = kit_state();
  // Starting again from the base is what makes a closed or moved window, and its shadow,
  // disappear.
  s.screen.cells() = s.base;
  for (auto& wp : s.windows) {
    Window& w = *wp;
    if (w.shadow) {
      auto shade = [&](int r, int c) {
        Cell cell = s.screen.at(r, c);
        cell.attr = w.shadow_attr;
        s.screen.put(r, c, cell);
      };
      // A window at rows 9-11, columns 27-51 shades columns 52-53 on rows 10-12, then columns
      // 29-51 on row 12. The offset of one row and two columns leaves the top right and bottom
      // left free.
      for (int r = w.top + 1; r <= w.bottom + 1; ++r)
        for (int c = w.right + 1; c <= w.right + 2; ++c) shade(r, c);
      for (int c = w.left + 2; c <= w.right; ++c) shade(w.bottom + 1, c);
    }
    for (int r = 0; r < w.height(); ++r)
      for (int c = 0; c < w.width(); ++c) s.screen.put(w.top + r, w.left + c, cell_of(w, r, c));
  }
}

void place_cursor(const Window& w) {
  Cursor& cur = kit_state().screen.cursor();
  cur.row = std::min(w.inner_top() + w.row, kRows - 1);
  // After a full row w.col equals the inner width, so the cursor is held on the last column: with
  // an interior of 23 columns starting at screen column 28, col 23 shows at 28 + 22 = 50.
  cur.col = std::min(w.inner_left() + std::min(w.col, w.inner_width() - 1), kCols - 1);
}

bool valid_rect(int top, int left, int bottom, int right, int border) {
  if (top < 0 || left < 0 || bottom >= kRows || right >= kCols) return false;
  if (bottom < top || right < left) return false;
  // A border needs at least two rows and two columns. A 2 x 2 window passes with an empty
  // interior, which window_puts() then refuses.
  if (border != 5 && (bottom - top < 1 || right - left < 1)) return false;
  return true;
}

// Rows are copied from the top down, so each source row is read before it is overwritten. With 3
// rows and n = 1, row 0 takes row 1, row 1 takes row 2 and row 2 is blanked; n of 3 or more blanks
// them all.
void scroll_up(Window& w, int n) {
  int ih = w.inner_height(), iw = w.inner_width(), in = w.inset();
  for (int r = 0; r < ih; ++r)
    for (int c = 0; c < iw; ++c) {
      Cell cell = r + n < ih ? cell_of(w, in + r + n, in + c) : Cell{' ', w.attr};
      put(w, in + r, in + c, cell);
    }
}

void scroll_down(Window& w, int n) {
  int ih = w.inner_height(), iw = w.inner_width(), in = w.inset();
  // Goes from the bottom up, the reverse of scroll_up(), because the source rows lie above and
  // must be read before they are replaced.
  for (int r = ih - 1; r >= 0; --r)
    for (int c = 0; c < iw; ++c) {
      Cell cell = r - n >= 0 ? cell_of(w, in + r - n, in + c) : Cell{' ', w.attr};
      put(w, in + r, in + c, cell);
    }
}

void output(Window& w, char ch) {
  int ih = w.inner_height(), iw = w.inner_width();
  auto new_line = [&] {
    w.col = 0;
    if (w.row + 1 >= ih) {
      scroll_up(w, 1);
      w.row = ih - 1;
    } else {
      ++w.row;
    }
  };
  if (ch == '\n') {
    new_line();
  } else if (ch == '\r') {
    w.col = 0;
  } else {
    if (w.col >= iw) new_line();
    put(w, w.inset() + w.row, w.inset() + w.col, Cell{static_cast<std::uint8_t>(ch), w.text_attr});
    ++w.col;  // may stand past the edge until the next character
  }
}

}  // namespace

BorderChars border_chars(int style) {
  switch (style) {
    case 0:
      return {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9};
    case 1:
      return {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC};
    case 2:
      return {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD};
    case 3:
      return {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE};
    case 4:
      return {0xDC, 0xDC, 0xDC, 0xDD, 0xDE, 0xDF, 0xDF, 0xDF};
    default:
      return {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  }
}

const std::string& window_too_small_reason() { return kit_state().too_small_reason; }

WindowHandle window_open(int top, int left, int bottom, int right, int border,
                         std::uint8_t border_attr, std::uint8_t attr) {
  KitState& s = kit_state();
  if (s.display != nullptr && !s.display->big_enough()) {
    s.too_small_reason = "the terminal has " + std::to_string(s.display->cols()) + " columns and " +
                         std::to_string(s.display->rows()) + " rows; the screen needs 80 x 25";
    fail(kTooSmall);
    return 0;
  }
  s.too_small_reason.clear();
  if (border < 0 || border > 5 || !valid_rect(top, left, bottom, right, border)) {
    fail(kBadCoords);
    return 0;
  }
  if (s.windows.empty()) s.base = s.screen.cells();
  auto w = std::make_unique<Window>();
  w->handle = s.next_handle++;
  w->top = top;
  w->left = left;
  w->bottom = bottom;
  w->right = right;
  w->border = border;
  w->border_attr = border_attr;
  w->attr = attr;
  w->text_attr = attr;
  w->cells.assign(static_cast<std::size_t>(w->height()) * static_cast<std::size_t>(w->width()),
                  Cell{' ', attr});
  Window& ref = *w;
  s.windows.push_back(std::move(w));
  draw_border(ref);
  compose();
  place_cursor(ref);
  return ref.handle;
}

int window_close() {
  KitState& s = kit_state();
  if (s.windows.empty()) return fail(kNoActive);
  s.windows.pop_back();
  compose();
  if (Window* w = current()) {
    // A category of 0 means none was recorded, and the present one stays. With no window left,
    // neither the category nor the cursor is touched.
    if (w->help != 0) s.help_category = w->help;
    place_cursor(*w);
  }
  return kOk;
}

void window_close_all() {
  while (!kit_state().windows.empty()) window_close();
}

int window_activate(WindowHandle h) {
  auto& ws = kit_state().windows;
  auto it = std::find_if(ws.begin(), ws.end(), [h](const auto& w) { return w->handle == h; });
  if (it == ws.end()) return fail(kNotFound);
  // The window is moved out before its slot is erased, since erasing the slot first would destroy
  // it. The others keep their order.
  std::unique_ptr<Window> w = std::move(*it);
  ws.erase(it);
  ws.push_back(std::move(w));
  compose();
  place_cursor(*ws.back());
  return kOk;
}

WindowHandle window_current() {
  Window* w = current();
  return w ? w->handle : 0;
}

const Window* window_info(WindowHandle h) { return h == 0 ? current() : find(h); }

int window_count() { return static_cast<int>(kit_state().windows.size()); }

int window_title(std::string_view title, std::uint8_t attr) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  w->has_title = !title.empty();
  w->title = BorderText{0, std::string(title), attr};
  // The current window is in front, so redrawing its border is enough and compose() is not needed.
  draw_border(*w);
  return kOk;
}

int window_bottom_text(std::string_view text, int col, std::uint8_t attr) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  if (w->border == 5 || col < 0 || col >= w->width()) return fail(kBadCoords);
  // A text at the same column replaces the one there (a page prompt that
  // changes); the border is redrawn so that no tail of the old one stays.
  std::erase_if(w->bottom_texts, [col](const BorderText& t) { return t.col == col; });
  w->bottom_texts.push_back(BorderText{col, std::string(text), attr});
  draw_border(*w);
  return kOk;
}

int window_shadow(std::uint8_t attr) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  w->shadow = true;
  w->shadow_attr = attr;
  // The shadow falls on cells outside the window, which put() cannot reach. A second call just
  // changes the attribute, as compose() starts from unshaded cells.
  compose();
  return kOk;
}

int window_move(int top, int left) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  // The size is kept: a window of 3 rows and 25 columns moved to 0,0 gets bottom 2 and right 24.
  // Its cells are relative to the window and need no change.
  int bottom = top + w->height() - 1, right = left + w->width() - 1;
  if (!valid_rect(top, left, bottom, right, w->border)) return fail(kBadCoords);
  w->top = top;
  w->left = left;
  w->bottom = bottom;
  w->right = right;
  compose();
  place_cursor(*w);
  return kOk;
}

int window_resize(int bottom, int right) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  if (!valid_rect(w->top, w->left, bottom, right, w->border)) return fail(kBadCoords);
  Window old = *w;
  w->bottom = bottom;
  w->right = right;
  w->cells.assign(static_cast<std::size_t>(w->height()) * static_cast<std::size_t>(w->width()),
                  Cell{' ', w->attr});
  int in = w->inset();
  for (int r = 0; r < std::min(old.inner_height(), w->inner_height()); ++r)
    for (int c = 0; c < std::min(old.inner_width(), w->inner_width()); ++c)
      cell_of(*w, in + r, in + c) = cell_of(old, in + r, in + c);
  w->row = std::min(w->row, std::max(w->inner_height() - 1, 0));
  w->col = std::min(w->col, w->inner_width());
  draw_border(*w);
  compose();
  place_cursor(*w);
  return kOk;
}

int window_puts(std::string_view text) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  if (w->inner_height() <= 0 || w->inner_width() <= 0) return fail(kBadCoords);
  // Each character updates the output position; the screen cursor follows once, after the whole
  // text.
  for (char ch : text) output(*w, ch);
  place_cursor(*w);
  return kOk;
}

int window_write_at(int row, int col, std::string_view text, std::uint8_t attr) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  if (row < 0 || row >= w->inner_height() || col < 0 || col >= w->inner_width())
    return fail(kBadCoords);
  // Nothing is interpreted here: a '\n' in text is stored as a cell like any other byte, and there
  // is no wrapping or scrolling.
  put_text(*w, w->inset() + row, w->inset() + col, text, attr, w->inset() + w->inner_width());
  return kOk;
}

int window_paint(int row, int col, int len, std::uint8_t attr) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  if (row < 0 || row >= w->inner_height() || col < 0) return fail(kBadCoords);
  int in = w->inset();
  // A run past the right edge is cut there; a col already beyond it paints nothing and still
  // returns kOk.
  for (int c = col; c < std::min(col + len, w->inner_width()); ++c) {
    Cell cell = cell_of(*w, in + row, in + c);
    cell.attr = attr;
    put(*w, in + row, in + c, cell);
  }
  return kOk;
}

int window_set_attr(std::uint8_t attr) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  w->text_attr = attr;
  return kOk;
}

int window_clear(std::uint8_t attr) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  int in = w->inset();
  // attr is used for these cells only. Rows scrolled in later still take the window's own interior
  // attribute.
  for (int r = 0; r < w->inner_height(); ++r)
    for (int c = 0; c < w->inner_width(); ++c) put(*w, in + r, in + c, Cell{' ', attr});
  w->row = 0;
  w->col = 0;
  place_cursor(*w);
  return kOk;
}

int window_fill(int top, int left, int bottom, int right, std::uint8_t ch, std::uint8_t attr) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  // A rectangle that does not fit is refused as a whole, not cut to the interior.
  if (top < 0 || left < 0 || bottom < top || right < left || bottom >= w->inner_height() ||
      right >= w->inner_width())
    return fail(kBadCoords);
  int in = w->inset();
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) put(*w, in + r, in + c, Cell{ch, attr});
  return kOk;
}

int window_scroll(int n) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  // The output position stays where it is, so the next text goes to the same row of the window,
  // not along with the scrolled text.
  if (n > 0) scroll_up(*w, n);
  if (n < 0) scroll_down(*w, -n);
  return kOk;
}

int window_goto(int row, int col) {
  Window* w = current();
  if (!w) return fail(kNoActive);
  // The column must be a real one: the position just past the edge, which output() can leave
  // behind, cannot be set from here.
  if (row < 0 || row >= w->inner_height() || col < 0 || col >= w->inner_width())
    return fail(kBadCoords);
  w->row = row;
  w->col = col;
  place_cursor(*w);
  return kOk;
}

}  // namespace kelpday::kit
