// Where the kit's keys come from: the terminal, or a script in tests.
//
// A KeySource hands out input events one at a time: keys as BIOS codes and,
// when the mouse is on, button presses at a screen position. The terminal
// session installs a source that reads the terminal; headless tests install
// a ScriptedKeys:
//
//   ScriptedKeys keys;
//   keys.add_text("d");
//   keys.add(kKeyEnter);
//   kit_state().keys = &keys;
//
// A script that runs out throws ScriptEnded, so a test that expects more
// keys than it scripted fails instead of hanging.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include "kit/keys.h"

namespace kelpday::kit {

enum class MouseButton { kNone, kLeft, kRight, kMiddle };

struct Event {
  Key key = 0;
  bool mouse = false;  // a button press instead of a key
  MouseButton button = MouseButton::kNone;
  int row = 0;  // screen position of the press
  int col = 0;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // Waits for the next event.
  virtual Event next() = 0;
  // Drops whatever was typed ahead and not read yet.
  virtual void drop_typed_ahead() = 0;
};

struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("scripted keys ran out") {}
};

class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  ScriptedKeys(std::initializer_list<Key> keys);

  // Keys typed while the program waits for them.
  void add(Key k);
  void add(std::initializer_list<Key> keys);
  // Each byte as bios_char_key gives it.
  void add_text(std::string_view text);
  // A key that was typed ahead: a drop_typed_ahead() before it is read
  // discards it (and every typed-ahead key in front of it).
  void add_ahead(Key k);
  void click(int row, int col, MouseButton button = MouseButton::kLeft);

  Event next() override;
  void drop_typed_ahead() override;

  std::size_t remaining() const { return events_.size(); }
  // How many times drop_typed_ahead was called.
  int drops() const { return drops_; }

 private:
  struct Entry {
    Event event;
    bool ahead = false;
  };
  std::deque<Entry> events_;
  int drops_ = 0;
};

}  // namespace kelpday::kit
