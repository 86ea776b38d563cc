// The screen cursor: hide it, show it again with the shape it had, read and
// set its position in screen coordinates.
//
// Start-up remembers the position and hides the cursor; the clean-up shows
// it again where it was. The forms show it while a field is edited.
#pragma once

namespace kelpday::kit {

struct CursorPos {
  int row = 0;
  int col = 0;
};

void cursor_hide();
// Shows the cursor with the shape it had when it was hidden.
void cursor_show();
bool cursor_visible();
CursorPos cursor_get();
void cursor_set(int row, int col);

}  // namespace kelpday::kit
