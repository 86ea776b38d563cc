// Status codes of the window kit.
//
// Operations that can fail return one of these (0 is success); the last
// nonzero one is also kept in the kit state (kit_status()) for callers, such
// as error_popup, that hand the kit's reason on.
#pragma once

namespace kelpday::kit {

enum Status : int {
  kOk = 0,
  kEscape = 1,     // the user pressed Esc (forms, menus)
  kNoMemory = 2,   // a save buffer could not be had
  kNotFound = 3,   // no window with that handle
  kNoActive = 4,   // no window is open
  kBadCoords = 5,  // a rectangle outside the screen or upside down
  kTooSmall = 6,   // the terminal is smaller than 80 x 25
  kNoFit = 7,      // the box does not fit on the screen
  kNoFields = 8,   // a form without fields
};

}  // namespace kelpday::kit
