// The window in which a command says what it did: "7 records carried out",
// "Packed: 3 deleted records removed", or a run's failures one by one.
//
//   show_message("[ Rotate ]", {"5 records carried out, 2 failed:", ...});
//
// The window is as wide and as tall as its lines need, at most rows 2-22 and
// the whole width, centred; a line wider than the screen goes on, indented,
// on the next row. When the lines do not all fit, Up and Down, PgUp and
// PgDn, Home and End scroll them (a hint on the bottom border says so).
// Enter or Esc closes it; keys typed ahead are dropped first, so a key meant
// for the menu does not close it unseen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpday::kit {

// The rows a line takes in a window whose interior is width columns wide.
std::vector<std::string> wrap_line(std::string_view line, std::size_t width);

// Shows the lines under the title until Enter or Esc. A window that cannot
// be opened shows nothing.
void show_message(std::string_view title, const std::vector<std::string>& lines);

}  // namespace kelpday::kit
