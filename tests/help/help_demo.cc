// A small screen with help, for the terminal tests of the help window:
// a backdrop, a window that says which category is current, help defined
// as the manager defines it. Every key that reaches the screen is written
// into the window; q ends the program.
//
//   help_demo CATEGORY
#include <cstdio>
#include <cstdlib>
#include <string>

#include "help/help_window.h"
#include "kit/help.h"
#include "kit/input.h"
#include "kit/terminal.h"
#include "kit/window.h"

using namespace kelpday;

int main(int argc, char** argv) {
  const int category = argc > 1 ? std::atoi(argv[1]) : 0;
  if (kit::terminal_start() != 0) {
    std::fprintf(stderr, "help_demo: %s\n", kit::terminal_failure().c_str());
    return 3;
  }
  if (kit::window_open(0, 0, 24, 79, 5, 0x71, 0x71) == 0) return 3;
  kit::window_fill(0, 0, 24, 79, 0xB2, 0x71);
  if (kit::window_open(8, 10, 14, 69, 1, 0x1e, 0x17) == 0) return 3;
  kit::window_title("[ Help demo ]", 0x1e);
  kit::window_puts(" Category " + std::to_string(category) +
                   ". F1 or Ctrl-\\ for help, q to quit.\n");

  define_help({"KELPDAY.HLP", kit::kKeyF1, 0x1b, 0x1b, 0x1f, 0x71, [] {
                 kit::window_move(1, 0);
                 kit::window_resize(22, 79);
               }});
  kit::help_set_category(category);
  for (;;) {
    kit::Key k = kit::read_key();
    if (kit::key_char(k) == 'q') break;
    char line[16];
    std::snprintf(line, sizeof line, " key %04x\n", static_cast<unsigned>(k));
    kit::window_puts(line);
  }
  kit::terminal_end();
  return 0;
}
