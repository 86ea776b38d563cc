// Keys from a terminal's file descriptor: bytes read as they come and
// decoded with decode_key.
//
// A lone ESC is Esc when no further byte follows within esc_wait_ms (25 ms
// by default: sequences arrive in one piece, a person does not type that
// fast). When a signal interrupts the wait, on_signal runs; it may hand out
// an event (the session turns SIGINT into Ctrl-Break there) or deal with the
// signal itself (a resize) and return false to go on waiting. End of input
// runs on_hangup.
//
// A signal that comes while no wait is under way interrupts nothing, so the
// session's handlers also write a byte to a pipe whose read end is wake_fd:
// the wait watches it beside the terminal and runs on_signal when it is
// readable. on_signal also runs before every wait, for a signal whose byte
// was drained with the keys typed ahead.
//
// While hold says so (the terminal is too small to show the screen), keys
// and mouse presses are read and dropped, so that none acts on a screen
// nobody sees; a Ctrl-Break is kept and handed out first once the hold ends
// (on_signal ends it, taking a resize). End of input is not held.
#pragma once

#include <functional>
#include <string>

#include "kit/key_source.h"

namespace kelpday::kit {

class TerminalKeys : public KeySource {
 public:
  explicit TerminalKeys(int fd, int esc_wait_ms = 25);

  Event next() override;
  void drop_typed_ahead() override;

  std::function<bool(Event&)> on_signal;
  std::function<void()> on_hangup;
  std::function<bool()> hold;
  // Turns a mouse press's terminal position into a screen position (the
  // screen centred on a larger terminal); none: the same.
  std::function<void(Event&)> place_mouse;
  int wake_fd = -1;  // read end of the signal handlers' pipe; -1 none

 private:
  enum class Read { kData, kTimeout, kSignal, kEnd };
  Read fill(int timeout_ms);
  bool holding() const { return hold && hold(); }
  // One step of the read: true with an event (end set for end of input),
  // false when there is none yet (bytes that make no key, bytes just read,
  // a signal without an event, a hold just ended); next() then looks again.
  bool take(Event& e, bool& end);

  int fd_;
  int esc_wait_ms_;
  std::string pending_;
  bool held_break_ = false;
};

}  // namespace kelpday::kit
