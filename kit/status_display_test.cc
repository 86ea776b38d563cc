/*
 * Checks the flashed line while it is showing and the window order afterwards, with the pause hook
 * standing in for the real wait.
 */
#include "kit/status_display.h"

#include <gtest/gtest.h>

#include "kit/kit_test_fixture.h"

namespace kelpday::kit {
namespace {

using StatusDisplayTest = KitTest;

TEST_F(StatusDisplayTest, FlashesTheLineOverTheBanner) {
  window_open(0, 0, 24, 79, 5, 0x71, 0x71);
  WindowHandle message = window_open(23, 0, 24, 79, 5, 0x71, 0x71);
  WindowHandle banner = window_open(23, 0, 24, 79, 5, 0, 0x70);
  window_puts("KELPDAY Version 2.20");
  WindowHandle menu = window_open(1, 0, 1, 79, 5, 0, 0x10);
  std::string shown;
  // The line can be seen only during the pause, since the banner covers the same rows afterwards;
  // the hook therefore copies its 28 characters then.
  kit_state().pause = [&](int ticks) {
    paused_ticks += ticks;
    shown = screen().text(23).substr(0, 28);
    EXPECT_EQ(screen().attr(23, 0), 0x71);
  };
  status_display("KELPDAY 2.20: File I/O Error", message, banner);
  EXPECT_EQ(shown, "KELPDAY 2.20: File I/O Error");
  EXPECT_EQ(paused_ticks, kStatusTicks);
  EXPECT_TRUE(screen().has(23, 0, "KELPDAY Version 2.20", 0x70)) << "the banner is back";
  EXPECT_EQ(window_current(), menu);
}

TEST_F(StatusDisplayTest, BeforeTheWindowsExist) {
  status_display("KELPDAY 2.20: Windowing Error", 7, 8);
  EXPECT_EQ(paused_ticks, kStatusTicks);
  EXPECT_EQ(window_count(), 0);
  // With some other window current, the line goes there.
  window_open(13, 5, 24, 73, 2, 0x74, 0x74);
  // Neither handle is open, so no window is activated and the text starts at 14,6, just inside the
  // corner at 13,5.
  status_display("KELPDAY 2.20: Out of Memory", 7, 8);
  EXPECT_TRUE(screen().has(14, 6, "KELPDAY 2.20: Out of Memory", 0x74));
}

}  // namespace
}  // namespace kelpday::kit
