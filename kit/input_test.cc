#include "kit/input.h"

#include <gtest/gtest.h>

#include "kit/kit_test_fixture.h"

namespace kelpday::kit {
namespace {

using InputTest = KitTest;

TEST_F(InputTest, WaitDropsKeysTypedAhead) {
  keys.add_ahead(kKeyEnter);
  keys.add_ahead(kKeyEsc);
  keys.add(kKeyF2);
  EXPECT_EQ(wait_key(), kKeyF2);
  keys.add_ahead(kKeyEnter);
  EXPECT_EQ(read_key(), kKeyEnter) << "a plain read takes keys typed ahead";
}

TEST_F(InputTest, CtrlBreakRunsTheHookOnce) {
  int breaks = 0;
  Key inside = 1;
  set_break_hook([&] {
    ++breaks;
    inside = read_key();  // a break during the hook is an ordinary key
  });
  keys.add({kKeyCtrlBreak, kKeyCtrlBreak, kKeyEnter});
  EXPECT_EQ(read_key(), kKeyEnter);
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(inside, kKeyCtrlBreak);
}

TEST_F(InputTest, CtrlBreakWithoutAHookIsDropped) {
  keys.add({kKeyCtrlBreak, kKeyEsc});
  EXPECT_EQ(read_key(), kKeyEsc);
}

TEST_F(InputTest, MouseLevels) {
  // What read_event makes of a right press and read_key of a left one, each
  // followed by F2 (which comes when the press means nothing).
  struct Case {
    int level;
    bool press_seen;  // read_event hands the press on as it is
    Key right;        // else: the key read_event gives
    Key left;         // the key read_key gives
  } cases[] = {
      {0, false, kKeyF2, kKeyF2},
      {1, false, kKeyEsc, kKeyEnter},
      {2, true, 0, kKeyF2},
      {3, true, 0, kKeyEnter},
  };
  for (const Case& c : cases) {
    set_mouse_level(c.level);
    keys.click(3, 4, MouseButton::kRight);
    keys.add(kKeyF2);
    Event e = read_event();
    EXPECT_EQ(e.mouse, c.press_seen) << c.level;
    if (c.press_seen) {
      EXPECT_EQ(e.button, MouseButton::kRight);
      EXPECT_EQ(e.row, 3);
      EXPECT_EQ(e.col, 4);
    } else {
      EXPECT_EQ(e.key, c.right) << c.level;
    }
    keys = ScriptedKeys{};
    keys.click(3, 4, MouseButton::kLeft);
    keys.add(kKeyF2);
    EXPECT_EQ(read_key(), c.left) << c.level;
    keys = ScriptedKeys{};
  }
}

TEST_F(InputTest, PauseAndBell) {
  pause_ticks(10);
  EXPECT_EQ(paused_ticks, 10);
  beep();
  EXPECT_EQ(kit_state().bells, 1);
}

TEST_F(InputTest, NoKeySourceReadsEsc) {
  kit_state().keys = nullptr;
  EXPECT_EQ(read_key(), kKeyEsc);
}

TEST_F(InputTest, MouseLevelChangesReachTheTerminal) {
  std::vector<int> levels;
  kit_state().mouse_changed = [&](int l) { levels.push_back(l); };
  set_mouse_level(3);
  set_mouse_level(7);  // out of range: ignored
  set_mouse_level(0);
  EXPECT_EQ(levels, (std::vector<int>{3, 0}));
}

}  // namespace
}  // namespace kelpday::kit
