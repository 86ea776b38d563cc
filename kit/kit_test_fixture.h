// The fixture of the kit's headless tests: a fresh kit state, a scripted
// key source and a pause that only counts.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kit/key_source.h"
#include "kit/state.h"

namespace kelpday::kit {

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit_reset();
    kit_state().keys = &keys;
    kit_state().pause = [this](int ticks) { paused_ticks += ticks; };
  }
  void TearDown() override { kit_reset(); }

  const Screen& screen() const { return kit_state().screen; }
  // A run of a row's characters (CP437 bytes).
  std::string text(int row, int col, int len) const {
    return screen().text(row).substr(static_cast<std::size_t>(col), static_cast<std::size_t>(len));
  }

  ScriptedKeys keys;
  int paused_ticks = 0;
};

}  // namespace kelpday::kit
