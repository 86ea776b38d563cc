// The terminal session of a program: the renderer and the terminal's keys
// installed in the kit, and the terminal given back on every way out.
//
//   if (terminal_start() != 0) return 3;    // stderr says why
//   ... run the program ...
//   terminal_end();                         // also runs at exit
//
// Start-up saves the terminal's modes, switches to the alternate screen and
// reads keys raw (Ctrl-C comes as a byte and means Ctrl-Break, as SIGINT
// does). The terminal is restored by terminal_end(), at exit() (error_exit
// ends the program that way), and on SIGTERM, SIGHUP and crash signals,
// which then end the program as they would have. A terminal resized while
// the program runs is repainted at the next key read; while it is smaller
// than 80 x 25 it shows a notice, and no window can be opened (kTooSmall):
// the reason is printed on standard error when the session ends.
#pragma once

#include "kit/renderer.h"

namespace kelpday::kit {

int terminal_start(const RendererOptions& options = {});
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
