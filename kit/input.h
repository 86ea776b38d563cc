// Reading keys the way every screen of the program does.
//
// read_key() takes the next key from the installed KeySource and handles
// the kit's hot keys on the way: the help hot key (F1) runs the help display
// and is not passed on; Ctrl-Break (Ctrl-C, SIGINT) runs the break hook.
// Before it waits, the screen is sent to the terminal.
//
//   Key k = read_key();      // keys typed ahead count
//   Key k = wait_key();      // keys typed ahead are dropped first
//
// Menus and pick lists read with read_event() to see mouse presses too. The
// mouse level decides what a press is: level 1 (and 3) turns the left button
// into Enter and the right into Esc for plain key reads; level 2 (and 3)
// lets menus and pick lists see the press where it happened.
#pragma once

#include <functional>

#include "kit/key_source.h"

namespace kelpday::kit {

Key read_key();
Key wait_key();
// A key or, at mouse level 2 or 3, a mouse press (event.mouse set). A press
// at level 1 comes as its key; at level 0 presses are not seen.
Event read_event();

// The key a mouse press stands for in key mode: left Enter, right Esc, 0
// for other buttons.
Key mouse_key(MouseButton b);

// While one of these lives, hot keys are passed on as keys (the help display
// reads F1 as a plain key through it). Nests.
class HotKeysSuspended {
 public:
  HotKeysSuspended();
  ~HotKeysSuspended();
  HotKeysSuspended(const HotKeysSuspended&) = delete;
  HotKeysSuspended& operator=(const HotKeysSuspended&) = delete;
};
bool hot_keys_suspended();

// Ctrl-Break: the hook runs inside the key read that saw it (it usually ends
// the program). While it runs, a Ctrl-Break is an ordinary key. Without a
// hook, Ctrl-Break is dropped.
void set_break_hook(std::function<void()> hook);

// The Esc switch: on at start; while off, Esc does nothing in forms and on
// a menu bar.
void set_esc_enabled(bool on);
bool esc_enabled();

// Mouse level 0 (off) to 3 (key mode and pointing). The terminal session
// switches the terminal's mouse reporting on for a nonzero level.
void set_mouse_level(int level);
int mouse_level();

// Waits ticks of the PC timer (18.2 a second), after sending the screen to
// the terminal.
void pause_ticks(int ticks);
// Sounds the bell (BEL to the terminal; counted in the kit state).
void beep();
// Sends the changed cells to the terminal, when one is attached.
void refresh();

}  // namespace kelpday::kit
