// A small program on the kit for its terminal tests and for trying it out: a
// backdrop, a menu bar with a window, a form, a pick list and a key echo, F1
// help, Ctrl-C as Ctrl-Break.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/cursor.h"
#include "kit/error_popup.h"
#include "kit/form.h"
#include "kit/help.h"
#include "kit/input.h"
#include "kit/menu.h"
#include "kit/picklist.h"
#include "kit/screen_save.h"
#include "kit/terminal.h"
#include "kit/window.h"

namespace {

using namespace kelpday::kit;

// Opens a window or ends the demo with status 3, as the manager does.
WindowHandle open_or_exit(int top, int left, int bottom, int right, int border, std::uint8_t battr,
                          std::uint8_t attr) {
  // A handle of 0 means that the window did not open. The terminal is given back before the
  // message is written, since text sent to stderr on the demo's screen would go with that screen.
  WindowHandle w = window_open(top, left, bottom, right, border, battr, attr);
  if (w == 0) {
    window_close_all();
    terminal_end();
    std::fprintf(stderr, "kit_demo: no window: %s\n", window_too_small_reason().c_str());
    std::exit(3);
  }
  return w;
}

// Sizes the window to one line of text: with the left border in column 20, the text has columns 21
// to 20 + size. "Picked 21" has 9 characters, so the right border is in column 30 and the text
// fills 21 to 29. The window stays until a key is pressed.
void show_result(const std::string& text) {
  open_or_exit(10, 20, 12, 21 + static_cast<int>(text.size()), 0, 0x1e, 0x17);
  window_puts(text);
  wait_key();
  window_close();
}

// Leaves two windows open at once, so that one key has to bring back everything beneath both.
// window_close takes no handle: the calls undo the opens in reverse order.
void windows_action() {
  open_or_exit(4, 10, 10, 40, 0, 0x1e, 0x1f);
  window_shadow();
  window_title("[ Single ]", 0x1e);
  window_puts("white on blue\nsecond line");
  open_or_exit(12, 10, 16, 40, 1, 0x4f, 0x4e);
  window_title("[ Double ]", 0x4f);
  window_puts("yellow on red");
  wait_key();
  window_close();
  window_close();
}

void form_action() {
  help_push();
  help_set_category(12);
  open_or_exit(16, 0, 24, 79, 2, 0x74, 0x74);
  window_puts(" Name:            Month:       Log:");
  std::string name = "old", month = "7", log;
  Form form(0x0e, 0x1e);
  form.define({.row = 0,
               .col = 7,
               .buffer = &name,
               .mask = "FFFFFFFF",
               .conversion = Conversion::kUpper,
               .keep_contents = true,
               .help = 12});
  form.define({.row = 0,
               .col = 25,
               .buffer = &month,
               .mask = "##",
               .conversion = Conversion::kNumeric,
               .keep_contents = false,
               .help = 13});
  form.define({.row = 0, .col = 36, .buffer = &log, .mask = "Y", .conversion = Conversion::kUpper});
  int r = form.run();
  window_close();
  help_pop();
  show_result(r == 0 ? "Name=" + name + " Month=" + month + " Log=" + log
                     : std::string("Cancelled"));
}

void pick_action() {
  PickList p{.top = 1,
             .left = 28,
             .bottom = 22,
             .right = -1,
             .border = 2,
             .border_attr = 0x71,
             .attr = 0x17,
             .bar_attr = 0x71,
             .start = 1,
             .open_action = [] { window_shadow(); }};
  for (int i = 0; i < 30; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%3.3d  File: NEWS%d", i, i);
    p.entries.push_back(line);
  }
  int i = pick_list(p);
  show_result(i < 0 ? std::string("Nothing picked") : "Picked " + std::to_string(i));
}

void keys_action() {
  open_or_exit(8, 20, 12, 60, 0, 0x1e, 0x17);
  window_title("[ Keys ]", 0x1e);
  window_puts("Press keys; Q ends.\n");
  for (;;) {
    Key k = read_key();
    if (k == bios_char_key('Q')) break;
    char line[16];
    std::snprintf(line, sizeof line, "\rKey %04X ", static_cast<unsigned>(k));
    window_puts(line);
  }
  window_close();
}

// A child program on the cleared screen, as the manager runs its packer.
void shell_action() {
  auto saved = screen_save();
  // Without a saved screen there would be nothing to put back after the child, so the demo ends
  // before it clears anything.
  if (!saved) std::exit(1);
  screen_clear(0x00);
  {
    // The inner block bounds the suspension: its end destroys this object, and only then is the
    // saved screen drawn again. Restoring inside the block would draw while the terminal is still
    // the child's.
    TerminalSuspended child;
    // The read holds the child's text on the screen until Enter is pressed.
    int status = std::system("printf 'Child wrote this'; read line");
    (void)status;
  }
  screen_restore(std::move(saved));
}

void help_display() {
  WindowHandle w = window_open(3, 8, 21, 71, 0, 0x1b, 0x1b);
  if (w == 0) return;
  window_title("[ Help ]", 0x1b);
  window_puts("Help category " + std::to_string(help_category_to_show()));
  cursor_hide();
  wait_key();
  window_close();
}

std::shared_ptr<Menu> build_menu() {
  auto bar = std::make_shared<Menu>();
  bar->top = bar->bottom = 1;
  bar->right = 79;
  bar->border = 5;
  bar->attr = 0x10;
  bar->start_tag = 1;
  auto item = [](int col, const char* text, int tag, int help, std::function<void()> action) {
    return MenuItem{.col = col,
                    .text = text,
                    .hot_key = text[0],
                    .tag = tag,
                    .help = help,
                    .action = std::move(action)};
  };
  bar->items.push_back(item(0, "Window", 1, 8, windows_action));
  bar->items.push_back(item(8, "Form", 2, 9, form_action));
  bar->items.push_back(item(14, "Pick", 3, 10, pick_action));
  auto more = std::make_shared<Menu>();
  more->top = 2;
  more->left = 19;
  more->bottom = 6;
  more->right = 27;
  more->border = 2;
  more->border_attr = more->attr = 0x10;
  more->orientation = MenuOrientation::kVertical;
  more->bar_width = 6;
  more->open_action = [] { window_shadow(); };
  more->items.push_back(MenuItem{
      .row = 0, .text = "Keys", .hot_key = 'K', .tag = 5, .help = 22, .action = keys_action});
  more->items.push_back(
      MenuItem{.row = 1, .text = "Beep", .hot_key = 'B', .tag = 6, .help = 23, .action = beep});
  more->items.push_back(MenuItem{
      .row = 2, .text = "Shell", .hot_key = 'S', .tag = 7, .help = 24, .action = shell_action});
  MenuItem more_item = item(20, "More", 4, 21, nullptr);
  more_item.submenu = more;
  bar->items.push_back(more_item);
  MenuItem exit_item = item(26, "Exit", 8, 25, nullptr);
  exit_item.ends_run = true;
  bar->items.push_back(exit_item);
  return bar;
}

}  // namespace

int main() {
  if (terminal_start() != 0) {
    std::fprintf(stderr, "kit_demo: %s\n", terminal_failure().c_str());
    return 3;
  }
  if (terminal_has_mouse()) set_mouse_level(3);
  // Ctrl-Break ends the process from inside the hook with status 0, after the popup has been
  // answered, so menu_run does not return in that case.
  set_break_hook([] {
    error_popup("Ctrl-Break Pressed, Exiting.");
    window_close_all();
    std::exit(0);
  });
  help_define({.file = "kitdemo.hlp", .hot_key = kKeyF1, .window_attr = 0x1b, .text_attr = 0x1b});
  set_help_display(help_display);
  cursor_hide();
  // The backdrop needs 25 rows by 80 columns and is the first window opened; if it cannot open,
  // the demo ends here with status 3.
  open_or_exit(0, 0, 24, 79, 5, 0x71, 0x71);
  window_fill(0, 0, 24, 79, 0xB2, 0x71);
  open_or_exit(0, 0, 0, 79, 5, 0x70, 0x70);
  window_puts("KIT DEMO  F1=Help");
  auto bar = build_menu();
  menu_run(*bar);
  window_close_all();
  return 0;
}
