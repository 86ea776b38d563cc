#include "kit/key_source.h"

namespace kelpday::kit {

ScriptedKeys::ScriptedKeys(std::initializer_list<Key> keys) { add(keys); }

void ScriptedKeys::add(Key k) { events_.push_back({Event{.key = k}, false}); }

void ScriptedKeys::add(std::initializer_list<Key> keys) {
  for (Key k : keys) add(k);
}

void ScriptedKeys::add_text(std::string_view text) {
  for (char c : text) add(bios_char_key(static_cast<unsigned char>(c)));
}

void ScriptedKeys::add_ahead(Key k) { events_.push_back({Event{.key = k}, true}); }

void ScriptedKeys::click(int row, int col, MouseButton button) {
  events_.push_back(
      {Event{.key = 0, .mouse = true, .button = button, .row = row, .col = col}, false});
}

Event ScriptedKeys::next() {
  if (events_.empty()) throw ScriptEnded();
  Event e = events_.front().event;
  events_.pop_front();
  return e;
}

// Stops at the first entry not marked ahead: with ahead A, plain B, ahead C queued, one call
// removes A and leaves B and C.
void ScriptedKeys::drop_typed_ahead() {
  ++drops_;
  while (!events_.empty() && events_.front().ahead) events_.pop_front();
}

}  // namespace kelpday::kit
