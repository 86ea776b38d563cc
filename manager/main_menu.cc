#include "manager/main_menu.h"

#include <memory>

#include "kit/window.h"
#include "manager/config_screen.h"
#include "manager/display_preview.h"
#include "manager/file_commands.h"
#include "manager/info_screens.h"
#include "manager/record_commands.h"

namespace kelpday {
namespace {

// The border takes one cell on each side, so rows 2 to 8 leave five rows for five items. The
// colours of the items are still unset on return.
std::shared_ptr<kit::Menu> pull_down(int top, int left, int bottom, int right, int bar_width,
                                     int start_tag) {
  auto m = std::make_shared<kit::Menu>();
  m->top = top;
  m->left = left;
  m->bottom = bottom;
  m->right = right;
  m->border = 2;
  m->border_attr = 0x10;
  m->attr = 0x10;
  m->orientation = kit::MenuOrientation::kVertical;
  m->bar_width = bar_width;
  m->start_tag = start_tag;
  m->open_action = shadow_action;
  return m;
}

// The first character of the text becomes the hot key, so the text must not be empty.
kit::MenuItem item(int row, int col, const char* text, int tag, int help,
                   std::function<void()> action) {
  kit::MenuItem i;
  i.row = row;
  i.col = col;
  i.text = text;
  i.hot_key = text[0];
  i.tag = tag;
  i.help = help;
  i.action = std::move(action);
  return i;
}

}  // namespace

void shadow_action() { kit::window_shadow(0x70); }

MainMenuActions main_menu_actions(const Clock& clock) {
  return {.config = edit_config,
          .view = view_command,
          .edit = edit_command,
          .print = print_command,
          .add = add_command,
          .remove = delete_command,
          .preview = [&clock] { preview_command(clock); },
          .license = license_screen,
          .program = program_screen,
          .version = version_screen,
          .rotate = [&clock] { rotate_command(clock); },
          .pack = [] { pack_command(); },
          .view_log = view_log_command,
          .history = view_history_command};
}

kit::Menu build_main_menu(const MainMenuActions& a) {
  auto data = pull_down(2, 6, 9, 15, 7, 3);
  // Preview's hot key is its r: P is Print's.
  kit::MenuItem preview = item(5, 0, "Preview", 18, 26, a.preview);
  preview.hot_key = 'r';
  data->items = {item(0, 0, "View", 3, 10, a.view),     item(1, 0, "Edit", 4, 11, a.edit),
                 item(2, 0, "Print", 5, 16, a.print),   item(3, 0, "Add", 6, 17, a.add),
                 item(4, 0, "Delete", 7, 18, a.remove), preview};
  auto info = pull_down(2, 11, 6, 20, 7, 9);
  info->items = {item(0, 0, "License", 9, 19, a.license), item(1, 0, "Program", 10, 19, a.program),
                 item(2, 0, "Version", 11, 19, a.version)};
  auto file = pull_down(2, 24, 7, 34, 8, 15);
  file->items = {item(0, 0, "Rotate", 15, 22, a.rotate), item(1, 0, "Pack", 16, 23, a.pack),
                 item(2, 0, "View log", 17, 24, a.view_log),
                 item(3, 0, "History", 19, 27, a.history)};

  kit::Menu bar;
  bar.top = 1;
  bar.left = 0;
  bar.bottom = 1;
  bar.right = 79;
  bar.border = 5;
  bar.border_attr = 0;
  bar.attr = 0x10;
  bar.orientation = kit::MenuOrientation::kHorizontal;
  bar.start_tag = 1;
  bar.bar_width = 0;
  bar.attrs = {.text = 0x10, .hot_key = 0x17, .unselectable = 0x10, .bar = 0x71};
  bar.items = {item(0, 0, "Config", 1, 8, a.config)};
  kit::MenuItem data_item = item(0, 7, "Data", 2, 9, nullptr);
  data_item.submenu = data;
  kit::MenuItem info_item = item(0, 12, "Info", 8, 19, nullptr);
  info_item.submenu = info;
  kit::MenuItem file_item = item(0, 25, "File", 13, 21, nullptr);
  file_item.submenu = file;
  kit::MenuItem exit_item = item(0, 32, "Exit", 14, 25, nullptr);
  exit_item.ends_run = true;
  bar.items.push_back(data_item);
  bar.items.push_back(info_item);
  bar.items.push_back(file_item);
  bar.items.push_back(exit_item);
  for (auto* pd : {data.get(), info.get(), file.get()}) pd->attrs = bar.attrs;
  return bar;
}

}  // namespace kelpday
