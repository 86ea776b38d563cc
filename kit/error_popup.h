// The error popup: a one-line message in a small red box near the cursor
// that beeps and waits for a key.
//
//   error_popup("Check your Printer.");
//
// The box is three rows of n + 4 columns (n the message's length), placed
// as popup_place.h says (near the cursor, clear of a form); single border in 0x4f with "[ Error ]"
// on top, the message in 0x4e after a blank. Keys typed ahead are dropped first. The cursor is put
// back where it was.
#pragma once

#include <string_view>

namespace kelpday::kit {

// 0 when shown; kNoFit when the box does not fit, or the window's status.
int error_popup(std::string_view message);

}  // namespace kelpday::kit
