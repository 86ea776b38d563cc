// Help hooks of the kit: the current help category, the 20-entry category
// stack, the help definition and the F1 hot key.
//
// The program defines help once; every key read of the kit then runs the
// help display when the hot key comes:
//
//   help_define({"KELPDAY.HLP", kKeyF1, 0x1b, 0x1b, 0x1f, 0x71, place_help});
//   set_help_display(show_help);      // the help window, from help/
//
// A screen that has help of its own saves the category and sets its own:
//
//   help_push();  help_set_category(12);  ...  help_pop();
//
// The category set is recorded with the current window; when the window
// above it closes, a window's recorded category becomes current again.
// help_show() is what F1 runs: it suspends the hot keys, saves and restores
// the current category and the Esc switch (on while the display runs) and
// calls the display.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/keys.h"

namespace kelpday::kit {

inline constexpr int kHelpStackSize = 20;

struct HelpDefinition {
  std::string file{};  // upper-cased by help_define
  Key hot_key = kKeyF1;
  std::uint8_t window_attr = 0;  // border, interior, title, page prompt
  std::uint8_t text_attr = 0;
  std::uint8_t xref_attr = 0;         // cross-references
  std::uint8_t bar_attr = 0;          // the cross-reference selection bar
  std::function<void()> open_hook{};  // run on the help window just opened
  Key alt_hot_key = 0;                // a second help key, for terminals that keep F1; 0 none
};

// Stores the definition and installs the hot key; 0 on success.
int help_define(HelpDefinition def);
// Whether help_define has run.
bool help_defined();
const HelpDefinition& help_definition();

using HelpDisplay = std::function<void()>;
// The display that the hot key runs; empty: the hot key does nothing.
void set_help_display(HelpDisplay display);
// Runs the display as the hot key does.
void help_show();

// The current category, 0 = none.
void help_set_category(int category);
int help_category();
// Pushes the current category; nonzero when 20 are stacked already.
int help_push();
// Pops into the current category; nonzero (and the category unchanged) when
// the stack is empty.
int help_pop();
// The stack, bottom first.
const std::vector<int>& help_stack();
// The category that help shows: the current one, else the topmost nonzero
// entry of the stack, else 0.
int help_category_to_show();

}  // namespace kelpday::kit
