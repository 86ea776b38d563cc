/*
 * Turns the bytes of a terminal descriptor into key and mouse events. next() loops over take(),
 * which decodes bytes left in pending_ before it looks at signals or waits; fill() does the poll
 * and read behind each wait. A false from take() means only that next() must go round again, and
 * the callbacks are run at fixed points of that loop.
 */
#include "kit/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "kit/key_decode.h"

namespace kelpday::kit {

TerminalKeys::TerminalKeys(int fd, int esc_wait_ms) : fd_(fd), esc_wait_ms_(esc_wait_ms) {}

TerminalKeys::Read TerminalKeys::fill(int timeout_ms) {
  pollfd p[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
  int r = poll(p, wake_fd >= 0 ? 2 : 1, timeout_ms);
  if (r < 0) return errno == EINTR ? Read::kSignal : Read::kEnd;
  if (r == 0) return Read::kTimeout;
  // The wake pipe goes first: terminal bytes that are ready too stay unread until a later fill().
  if (wake_fd >= 0 && (p[1].revents & POLLIN)) {
    char drain[64];
    // The loop ends when read finds the pipe empty, so wake_fd must be non-blocking; otherwise
    // this read would wait for the next signal.
    while (read(wake_fd, drain, sizeof drain) > 0) {
    }
    return Read::kSignal;
  }
  char buf[256];
  ssize_t n = read(fd_, buf, sizeof buf);
  if (n < 0) return errno == EINTR || errno == EAGAIN ? Read::kSignal : Read::kEnd;
  if (n == 0) return Read::kEnd;
  pending_.append(buf, static_cast<std::size_t>(n));
  return Read::kData;
}

bool TerminalKeys::take(Event& e, bool& end) {
  if (!pending_.empty()) {
    Decoded d = decode_key(pending_, false);
    if (d.kind == Decoded::kPartial) {
      if (fill(esc_wait_ms_) == Read::kData) return false;
      d = decode_key(pending_, true);
    }
    pending_.erase(0, d.used);
    e = d.event;
    return d.kind == Decoded::kEvent;
  }
  if (on_signal && on_signal(e)) return true;
  // A hold that on_signal ended hands out its Ctrl-Break before any wait.
  if (held_break_ && !holding()) return false;
  switch (fill(-1)) {
    case Read::kData:
    case Read::kTimeout:
      return false;
    case Read::kSignal:
      return on_signal && on_signal(e);
    case Read::kEnd:
      if (on_hangup) on_hangup();
      e = Event{.key = kKeyEsc};
      end = true;
      return true;
  }
  return false;
}

Event TerminalKeys::next() {
  for (;;) {
    if (held_break_ && !holding()) {
      held_break_ = false;
      return Event{.key = kKeyCtrlBreak};
    }
    Event e;
    bool end = false;
    if (!take(e, end)) continue;
    if (e.mouse && place_mouse) place_mouse(e);
    // End of input is returned even during a hold, since no later read could bring a key.
    if (end || !holding()) return e;
    if (!e.mouse && e.key == kKeyCtrlBreak) held_break_ = true;
  }
}

void TerminalKeys::drop_typed_ahead() {
  pending_.clear();
  // A signal's byte does not end the drop; its flag is seen before the next wait.
  for (Read r = fill(0); r == Read::kData || r == Read::kSignal; r = fill(0)) pending_.clear();
}

}  // namespace kelpday::kit
