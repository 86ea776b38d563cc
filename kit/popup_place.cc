#include "kit/popup_place.h"

#include "kit/cursor.h"
#include "kit/screen.h"
#include "kit/state.h"
#include "kit/window.h"

namespace kelpday::kit {

std::optional<PopupPlace> popup_place(int width) {
  constexpr int kBoxRows = 3;
  const CursorPos at = cursor_get();
  int top = at.row <= 20 ? at.row + 2 : at.row - 4;
  const int left = at.col + width >= kCols ? kCols - 1 - width : at.col;
  if (left < 0) return std::nullopt;
  const KitState& k = kit_state();
  const bool falls_on_clear = k.popup_clear_top >= 0 && top <= k.popup_clear_bottom &&
                              top + kBoxRows - 1 >= k.popup_clear_top;
  if (falls_on_clear) {
    if (k.popup_clear_top >= kBoxRows) {
      top = k.popup_clear_top - kBoxRows;
    } else if (k.popup_clear_bottom + kBoxRows < kRows) {
      top = k.popup_clear_bottom + 1;
    }
  }
  return PopupPlace{top, left};
}

PopupsClearOfWindow::PopupsClearOfWindow()
    : saved_top_(kit_state().popup_clear_top), saved_bottom_(kit_state().popup_clear_bottom) {
  if (const Window* w = window_info()) {
    kit_state().popup_clear_top = w->top;
    kit_state().popup_clear_bottom = w->bottom;
  }
}

PopupsClearOfWindow::~PopupsClearOfWindow() {
  kit_state().popup_clear_top = saved_top_;
  kit_state().popup_clear_bottom = saved_bottom_;
}

}  // namespace kelpday::kit
