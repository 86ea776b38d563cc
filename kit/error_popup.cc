#include "kit/error_popup.h"

#include <string>

#include "kit/cursor.h"
#include "kit/input.h"
#include "kit/popup_place.h"
#include "kit/state.h"
#include "kit/status.h"
#include "kit/window.h"

namespace kelpday::kit {

int error_popup(std::string_view message) {
  const int n = static_cast<int>(message.size());
  const int w = n + 3;
  const CursorPos at = cursor_get();
  const std::optional<PopupPlace> place = popup_place(w);
  if (!place) return kit_state().status = kNoFit;
  if (window_open(place->top, place->left, place->top + 2, place->left + w, 0, 0x4f, 0x4f) == 0) {
    return kit_status();
  }
  window_title("[ Error ]", 0x4f);
  window_set_attr(0x4e);
  window_puts(" ");
  window_puts(message);
  beep();
  wait_key();
  window_close();
  cursor_set(at.row, at.col);
  return kOk;
}

}  // namespace kelpday::kit
