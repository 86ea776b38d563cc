#include "kit/input.h"

#include <time.h>

#include "kit/help.h"
#include "kit/state.h"

namespace kelpday::kit {
namespace {

Event next_raw() {
  KitState& s = kit_state();
  refresh();
  // With no source, Esc answers the read instead of leaving it to wait.
  if (s.keys == nullptr) return Event{.key = kKeyEsc};
  return s.keys->next();
}

}  // namespace

Key mouse_key(MouseButton b) {
  switch (b) {
    case MouseButton::kLeft:
      return kKeyEnter;
    case MouseButton::kRight:
      return kKeyEsc;
    default:
      return 0;
  }
}

Event read_event() {
  KitState& s = kit_state();
  for (;;) {
    Event e = next_raw();
    if (e.mouse) {
      if (s.mouse_level & 2) return e;
      Key k = (s.mouse_level & 1) ? mouse_key(e.button) : 0;
      if (k == 0) continue;
      // The new key goes through the break and help checks below like a typed one.
      e = Event{.key = k};
    }
    if (e.key == kKeyCtrlBreak && !s.in_break_hook) {
      if (s.break_hook) {
        // A key read inside the hook sees this flag and returns a break as a key instead of
        // starting the hook again.
        s.in_break_hook = true;
        s.break_hook();
        s.in_break_hook = false;
      }
      continue;
    }
    const bool help_key =
        e.key == s.help.hot_key || (s.help.alt_hot_key != 0 && e.key == s.help.alt_hot_key);
    // help_defined is tested too, as a HelpDefinition names F1 by default.
    if (s.help_defined && help_key && s.hot_keys_suspended == 0) {
      help_show();
      continue;
    }
    return e;
  }
}

Key read_key() {
  for (;;) {
    Event e = read_event();
    if (!e.mouse) return e.key;
    // At level 2 alone a press means nothing to a plain key read.
    if (kit_state().mouse_level & 1) {
      Key k = mouse_key(e.button);
      if (k != 0) return k;
    }
  }
}

Key wait_key() {
  KitState& s = kit_state();
  if (s.keys != nullptr) s.keys->drop_typed_ahead();
  return read_key();
}

// A count, not a flag, so the end of an inner object does not switch hot keys on under an outer
// one.
HotKeysSuspended::HotKeysSuspended() { ++kit_state().hot_keys_suspended; }
HotKeysSuspended::~HotKeysSuspended() { --kit_state().hot_keys_suspended; }
bool hot_keys_suspended() { return kit_state().hot_keys_suspended > 0; }

void set_break_hook(std::function<void()> hook) { kit_state().break_hook = std::move(hook); }

void set_esc_enabled(bool on) { kit_state().esc_enabled = on; }
bool esc_enabled() { return kit_state().esc_enabled; }

void set_mouse_level(int level) {
  KitState& s = kit_state();
  if (level < 0 || level > 3) return;
  s.mouse_level = level;
  if (s.mouse_changed) s.mouse_changed(level);
}

int mouse_level() { return kit_state().mouse_level; }

void pause_ticks(int ticks) {
  KitState& s = kit_state();
  refresh();
  if (s.pause) {
    s.pause(ticks);
    return;
  }
  if (ticks <= 0) return;
  // 18.2 ticks a second: 54.9 ms each.
  long long ns = static_cast<long long>(ticks) * 1000000000LL * 10 / 182;
  // 10 ticks make 549450549 ns: 0 s and the rest in the second field, which must stay below one
  // second.
  timespec ts{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
  // A signal cuts the sleep short and leaves the remaining time in ts, so the loop sleeps just
  // that.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

void beep() {
  KitState& s = kit_state();
  ++s.bells;
  if (s.display != nullptr) s.display->bell();
}

void refresh() {
  KitState& s = kit_state();
  if (s.display != nullptr) s.display->update(s.screen);
}

}  // namespace kelpday::kit
