/*
 * Checks how long lines are broken into rows, then the message window itself on the headless
 * screen. The window waits for keys until it is closed, so its keys and the checks between them
 * are queued before it is shown.
 */
#include "manager/message_window.h"

#include <gtest/gtest.h>

#include "kit/window.h"
#include "manager/manager_fixture.h"

namespace kelpday {
namespace {

using MessageWindowTest = testing::ManagerTest;

// Continued rows carry four blanks, which count towards the width. At width 10 that leaves six
// characters, so "three" and "four" cannot share a row. A word with no blank to break at is cut at
// the full width, and an empty line still gives one row.
TEST(WrapLine, BreaksAtBlanksAndIndentsTheRest) {
  const struct {
    std::string line;
    std::size_t width;
    std::vector<std::string> rows;
  } cases[] = {
      {"short", 10, {"short"}},
      {"", 10, {""}},
      {"exactly10!", 10, {"exactly10!"}},
      {"one two three four", 10, {"one two", "    three", "    four"}},
      {"abcdefghijklmno", 10, {"abcdefghij", "    klmno"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrap_line(c.line, c.width), c.rows) << c.line;
  }
}

TEST_F(MessageWindowTest, OneLineCentredUntilEnterOrEsc) {
  for (const kit::Key close : {kit::kKeyEnter, kit::kKeyEsc}) {
    // The whole screen is kept to prove that closing puts back everything the window and its
    // shadow covered.
    const kit::Screen::Cells before = kit::kit_state().screen.cells();
    keys_.then([&] {
      const kit::Window* w = kit::window_info();
      ASSERT_NE(w, nullptr);
      // 21 characters and a blank each side: 25 columns with the border.
      EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(11, 27, 13, 51));
      EXPECT_TRUE(w->shadow);
      // The text starts at column 29, after the border at 27 and a blank at 28.
      EXPECT_EQ(screen_row(12).substr(29, 21), "7 records carried out");
      EXPECT_NE(screen_row(11).find("[ Rotate ]"), std::string::npos);
    });
    keys_.add(close);
    show_message("[ Rotate ]", {"7 records carried out"});
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(kit::kit_state().screen.cells(), before);
  }
}

TEST_F(MessageWindowTest, LongListScrolls) {
  std::vector<std::string> lines = {"3 records carried out, 30 failed:"};
  for (int i = 0; i < 30; ++i) lines.push_back("failure " + std::to_string(i));
  // 19 rows show at a time, rows 3-21 of the screen; the window is as wide
  // as the hint on its bottom border (47 columns), from column 16.
  const auto first_shown = [this] { return screen_row(3).substr(18, 12); };
  keys_.then([&] {
    EXPECT_EQ(first_shown(), "3 records ca");
    EXPECT_NE(screen_row(22).find("scroll"), std::string::npos);
  });
  keys_.add(kit::kKeyDown);
  keys_.then([&] { EXPECT_EQ(first_shown(), "failure 0   "); });
  keys_.add(kit::kKeyEnd);
  keys_.then([&] {
    EXPECT_EQ(first_shown(), "failure 11  ");
    EXPECT_NE(screen_row(21).find("failure 29"), std::string::npos);
  });
  keys_.add(kit::kKeyPgDn);  // at the end already
  keys_.then([&] { EXPECT_EQ(first_shown(), "failure 11  "); });
  // A page is more than the 12 lines above, so the list stops at its first line.
  keys_.add(kit::kKeyPgUp);
  keys_.then([&] { EXPECT_EQ(first_shown(), "3 records ca"); });
  keys_.add(kit::kKeyEsc);
  show_message("[ Rotate ]", lines);
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::window_count(), 0);
}

}  // namespace
}  // namespace kelpday
