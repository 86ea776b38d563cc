// Pull-down menus: a bar of items, each of which runs an action or opens a
// pull-down of its own items.
//
// A Menu is a window and its items; the program builds the tree once and
// runs the bar with menu_run, which returns when an item that ends the run
// is chosen (0) or Esc is pressed on the bar while the Esc switch is on
// (kEscape):
//
//   auto data = std::make_shared<Menu>();
//   data->top = 2; data->left = 6; data->bottom = 8; data->right = 14;
//   data->border = 2; data->border_attr = data->attr = 0x10;
//   data->orientation = MenuOrientation::kVertical;
//   data->bar_width = 6; data->start_tag = 3;
//   data->open_action = [] { window_shadow(); };
//   data->items.push_back({.row = 0, .col = 0, .text = "View", .hot_key = 'V',
//                          .tag = 3, .help = 10, .action = view_command});
//   ...
//   bar.items.push_back({.col = 7, .text = "Data", .hot_key = 'D', .tag = 2,
//                        .help = 9, .submenu = data});
//
// Behaviour: the selection bar starts on the remembered item (else the start
// tag); Left/Right (bar) or Up/Down (pull-down) move with wrap-around,
// Home/End go to the ends; a letter chooses the next item with that hot key
// in either case, starting after the current one; Enter (or Down on the bar)
// chooses. In a pull-down, Left/Right close it and open the neighbour's;
// Esc closes it. While the bar rests on an item, the item's help category is
// current; an action runs with the category saved on the stack and the menu
// window made current again afterwards. With the mouse at level 2 or 3 a
// press on an item chooses it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelpday::kit {

struct Menu;

struct MenuItem {
  int row = 0;  // in the menu window's interior
  int col = 0;
  std::string text{};
  char hot_key = 0;  // drawn at its first occurrence in text
  int tag = 0;
  int help = 0;  // help category, 0 = leave as it is
  std::function<void()> action{};
  std::shared_ptr<Menu> submenu{};  // a pull-down opened by this item
  bool ends_run = false;            // choosing it ends menu_run (after action)
  bool selectable = true;
};

enum class MenuOrientation { kHorizontal, kVertical };

struct MenuAttrs {
  std::uint8_t text = 0x10;
  std::uint8_t hot_key = 0x17;
  std::uint8_t unselectable = 0x10;
  std::uint8_t bar = 0x71;
};

struct Menu {
  int top = 0, left = 0, bottom = 0, right = 0;
  int border = 5;
  std::uint8_t border_attr = 0;
  std::uint8_t attr = 0;
  MenuOrientation orientation = MenuOrientation::kHorizontal;
  bool remember = true;  // reopen on the item used last
  int start_tag = 0;     // first selection; 0 = the first item
  int bar_width = 0;     // selection bar width; 0 = the item's text
  MenuAttrs attrs{};
  std::function<void()> open_action{};  // run right after the window opens
  std::vector<MenuItem> items{};

  // Run-time state: the index of the item used last, -1 before the first run.
  int last = -1;
};

// Runs a menu: 0 when an item ending the run was chosen, kEscape after Esc
// on the top menu, another status when its window could not be opened.
int menu_run(Menu& menu);

// The tag of the item the selection bar is on in the innermost open menu,
// 0 when no menu runs. For actions and tests.
int menu_current_tag();

}  // namespace kelpday::kit
