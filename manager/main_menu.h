// The main menu: the bar at row 1 with Config, Data, Info, File and Exit,
// and the pull-downs under Data, Info and File.
//
// The tree is built from the actions its items run, so tests can put their
// own in place:
//
//   kit::Menu bar = build_main_menu(main_menu_actions(clock));
//   int r = kit::menu_run(bar);    // 0 after Exit, kit::kEscape after Esc
#pragma once

#include <functional>

#include "kit/menu.h"
#include "platform/clock.h"

namespace kelpday {

struct MainMenuActions {
  std::function<void()> config;
  std::function<void()> view, edit, print, add, remove, preview;  // Data
  std::function<void()> license, program, version;                // Info
  std::function<void()> rotate, pack, view_log, history;          // File
};

// The commands of the program.
MainMenuActions main_menu_actions(const Clock& clock);

kit::Menu build_main_menu(const MainMenuActions& actions);

// The open action of the pull-downs: a shadow in 0x70 under the window just
// opened.
void shadow_action();

}  // namespace kelpday
