/*
 * Holds the one state, built on first call and reset in place.
 */
#include "kit/state.h"

namespace kelpday::kit {

KitState& kit_state() {
  static KitState state;
  return state;
}

void kit_reset() {
  KitState& s = kit_state();
  s = KitState{};
  s.base = s.screen.cells();
}

int kit_status() { return kit_state().status; }

}  // namespace kelpday::kit
