// The status display: a fatal error's log line flashed on the message window
// at the bottom of the screen, about half a second, before the program ends.
//
// The program hands it to error_init as the display hook, with the two
// windows that start-up opened at rows 23-24:
//
//   error_init(..., [&](const std::string& line) {
//     status_display(line, message_window, banner_window);
//   }, ...);
//
// It brings the message window to the front, writes the line and a line feed,
// pauses 10 timer ticks, brings the banner back and makes the window that
// was current current again. Handles of windows that are not open are
// passed over: the line then goes to whatever window is current.
#pragma once

#include <string_view>

#include "kit/window.h"

namespace kelpday::kit {

inline constexpr int kStatusTicks = 10;

void status_display(std::string_view line, WindowHandle message, WindowHandle banner);

}  // namespace kelpday::kit
