// The kit's program-wide state, in one place: the screen, the window stack,
// the help state, the switches and the seams to the terminal (key source,
// display, pause).
//
// kit_state() is the one instance; kit_reset() puts it back as at program
// start (tests call it in SetUp). Screens use the operations of the other
// kit headers rather than this struct; tests set keys and pause here:
//
//   kit_reset();
//   ScriptedKeys keys{kKeyEnter};
//   kit_state().keys = &keys;
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/display.h"
#include "kit/help.h"
#include "kit/key_source.h"
#include "kit/screen.h"
#include "kit/window.h"

namespace kelpday::kit {

struct KitState {
  Screen screen;
  // The screen under every window (what the program found).
  Screen::Cells base;
  // Bottom first; the back one is current.
  std::vector<std::unique_ptr<Window>> windows;
  WindowHandle next_handle = 1;

  HelpDefinition help;
  bool help_defined = false;
  HelpDisplay help_display;
  int help_category = 0;
  std::vector<int> help_stack;

  bool esc_enabled = true;
  int mouse_level = 0;
  int hot_keys_suspended = 0;
  std::function<void()> break_hook;
  bool in_break_hook = false;

  KeySource* keys = nullptr;   // nullptr: every read gives Esc
  Display* display = nullptr;  // nullptr: headless
  // Waits the given PC timer ticks; empty: really sleeps.
  std::function<void(int ticks)> pause;
  // Called whenever the mouse level changes (the terminal switches reporting).
  std::function<void(int level)> mouse_changed;

  int bells = 0;     // bells sounded
  int status = 0;    // the last nonzero status of an operation
  int menu_tag = 0;  // see menu_current_tag()
  // The rows pop-ups keep clear of (popup_place.h); -1: none.
  int popup_clear_top = -1;
  int popup_clear_bottom = -1;
  bool fail_screen_save = false;  // test seam: screen_save finds no memory
  // Why the last window was refused on a terminal smaller than 80 x 25.
  std::string too_small_reason;
};

KitState& kit_state();
void kit_reset();
// The last nonzero status of a kit operation.
int kit_status();

}  // namespace kelpday::kit
