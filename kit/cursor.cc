/*
 * Reads and changes the cursor kept in the kit's shared screen state; hiding it leaves its
 * position alone.
 */
#include "kit/cursor.h"

#include <algorithm>

#include "kit/state.h"

namespace kelpday::kit {

void cursor_hide() { kit_state().screen.cursor().visible = false; }

void cursor_show() { kit_state().screen.cursor().visible = true; }

bool cursor_visible() { return kit_state().screen.cursor().visible; }

CursorPos cursor_get() {
  const Cursor& c = kit_state().screen.cursor();
  return {c.row, c.col};
}

void cursor_set(int row, int col) {
  Cursor& c = kit_state().screen.cursor();
  // Out-of-range positions stop at the nearest edge, so -1 becomes 0.
  c.row = std::clamp(row, 0, kRows - 1);
  c.col = std::clamp(col, 0, kCols - 1);
}

}  // namespace kelpday::kit
