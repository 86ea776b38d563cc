/*
 * Shows a line for a moment by reordering windows around a pause.
 */
#include "kit/status_display.h"

#include "kit/input.h"

namespace kelpday::kit {

void status_display(std::string_view line, WindowHandle message, WindowHandle banner) {
  const WindowHandle before = window_current();
  if (message != 0 && window_info(message) != nullptr) window_activate(message);
  window_puts(line);
  window_puts("\n");
  pause_ticks(kStatusTicks);
  if (banner != 0 && window_info(banner) != nullptr) window_activate(banner);
  // Comes last, so that this window and not the banner ends up current.
  if (before != 0 && window_info(before) != nullptr) window_activate(before);
}

}  // namespace kelpday::kit
