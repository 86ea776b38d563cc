#include "kit/question_popup.h"

#include "kit/cursor.h"
#include "kit/input.h"
#include "kit/keys.h"
#include "kit/popup_place.h"
#include "kit/screen.h"
#include "kit/window.h"

namespace kelpday::kit {

bool question_popup(std::string_view question) {
  const int n = static_cast<int>(question.size());
  const int w = n + 3;
  const CursorPos at = cursor_get();
  const std::optional<PopupPlace> place = popup_place(w);
  if (!place) return false;
  if (window_open(place->top, place->left, place->top + 2, place->left + w, 0, 0x4f, 0x4f) == 0) {
    return false;
  }
  window_title("[ Question ]", 0x4f);
  window_set_attr(0x4e);
  window_puts(" ");
  window_puts(question);
  beep();
  bool yes = false;
  for (Key k = wait_key();; k = read_key()) {
    const unsigned char c = key_char(k);
    if (c == 'y' || c == 'Y') {
      yes = true;
      break;
    }
    if (c == 'n' || c == 'N' || k == kKeyEsc) break;
    beep();
  }
  window_close();
  cursor_set(at.row, at.col);
  return yes;
}

}  // namespace kelpday::kit
