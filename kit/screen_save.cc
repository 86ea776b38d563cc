/*
 * Copies the shared screen's cells and cursor out and back, leaving the window stack alone.
 */
#include "kit/screen_save.h"

#include <new>

#include "kit/state.h"

namespace kelpday::kit {

std::unique_ptr<SavedScreen> screen_save() {
  KitState& s = kit_state();
  if (s.fail_screen_save) return nullptr;
  // The nothrow form gives null instead of throwing, so callers have one failure to check.
  std::unique_ptr<SavedScreen> saved(new (std::nothrow) SavedScreen);
  if (!saved) return nullptr;
  saved->cells = s.screen.cells();
  saved->cursor = s.screen.cursor();
  return saved;
}

void screen_restore(std::unique_ptr<SavedScreen> saved) {
  if (!saved) return;
  KitState& s = kit_state();
  s.screen.cells() = saved->cells;
  s.screen.cursor() = saved->cursor;
}

void screen_clear(std::uint8_t attr) {
  KitState& s = kit_state();
  s.screen.clear(attr);
  // Only the position moves; visibility and shape stay.
  s.screen.cursor().row = 0;
  s.screen.cursor().col = 0;
}

}  // namespace kelpday::kit
