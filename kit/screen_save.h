// Saving the whole screen and putting it back, as around a child program.
//
//   auto saved = screen_save();          // nullptr: no memory
//   if (!saved) error_exit(1);
//   screen_clear(0x00);                  // blank, cursor at 0,0
//   ... run the child ...
//   screen_restore(std::move(saved));    // cells and cursor back, released
#pragma once

#include <cstdint>
#include <memory>

#include "kit/screen.h"

namespace kelpday::kit {

struct SavedScreen {
  Screen::Cells cells;
  Cursor cursor;
};

std::unique_ptr<SavedScreen> screen_save();
void screen_restore(std::unique_ptr<SavedScreen> saved);
// Clears the screen's cells in attr (windows are not closed) and puts the
// cursor at 0,0.
void screen_clear(std::uint8_t attr);

}  // namespace kelpday::kit
