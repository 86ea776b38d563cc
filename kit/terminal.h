// The terminal session of a program: the renderer and the terminal's keys
// installed in the kit, and the terminal given back on every way out.
//
//   if (terminal_start() != 0) {            // the program says why
//     std::fprintf(stderr, "...: %s\n", terminal_failure().c_str());
//     return 3;
//   }
//   ... run the program ...
//   terminal_end();                         // also runs at exit
//
// Start-up saves the terminal's modes, switches to the alternate screen and
// reads keys raw (Ctrl-C comes as a byte and means Ctrl-Break, as SIGINT
// does). The terminal is restored by terminal_end(), at exit() (error_exit
// ends the program that way), and on SIGTERM, SIGHUP and crash signals,
// which then end the program as they would have. A terminal resized while
// the program runs is repainted at the next key read; while it is smaller
// than 80 x 25 it shows a notice, and the key read holds: keys typed
// meanwhile are dropped, a Ctrl-Break waits until the screen is back, so
// nothing acts on a screen nobody sees. (A window opened while the
// terminal is that small is refused, kTooSmall, window_too_small_reason.)
#pragma once

#include <string>

#include "kit/renderer.h"

namespace kelpday::kit {

// 0 when the session is set up; nonzero when standard input and output are
// not a terminal or the terminal cannot show the screen (terminal_failure).
int terminal_start(const RendererOptions& options = {});
// Why terminal_start failed, as "the terminal type dumb cannot place the
// cursor".
const std::string& terminal_failure();
void terminal_end();
bool terminal_active();
// Whether the terminal reports mouse presses (its terminfo entry has kmous):
// start-up then switches the kit to mouse level 3.
bool terminal_has_mouse();

// The terminal's modes given back for a child program, which writes on the
// screen as it stands (cleared first with screen_clear, as around the
// packer), and taken again, repainted, when this ends:
//
//   auto saved = screen_save();
//   screen_clear(0x00);
//   { TerminalSuspended child; run_it(); }
//   screen_restore(std::move(saved));
class TerminalSuspended {
 public:
  TerminalSuspended();
  ~TerminalSuspended();
  TerminalSuspended(const TerminalSuspended&) = delete;
  TerminalSuspended& operator=(const TerminalSuspended&) = delete;
};

}  // namespace kelpday::kit
