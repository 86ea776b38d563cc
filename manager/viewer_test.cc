#include "manager/viewer.h"

#include <gtest/gtest.h>

#include "kit/keys.h"
#include "kit/status.h"
#include "kit/window.h"
#include "manager/manager_fixture.h"

namespace kelpday {
namespace {

using kit::Key;

// View log's window: interior rows 3-21, columns 1-78.
constexpr int kFirstRow = 3;
// The page size from which the expected line numbers below are worked out.
constexpr int kRows = 19;

class ViewerTest : public testing::ManagerTest {
 protected:
  // A file of numbered lines "line 1" ... with DOS line ends.
  void write_lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
    dir_.write("F.TXT", text);
  }
  int view() {
    return view_file("F.TXT", "[ KELPDAY Log File ]", 2, 0, 22, 79, 1, 0x1e, 0x1b, 0x70);
  }
  // The interior's row as shown, trailing blanks dropped.
  static std::string shown(int row) {
    std::string s = screen_row(kFirstRow + row).substr(1, 78);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // The numbers of the lines on the first and the last non-empty row.
  static std::pair<int, int> page() {
    int last = kRows - 1;
    while (last > 0 && shown(last).empty()) --last;
    auto number = [](const std::string& s) { return s.empty() ? 0 : std::stoi(s.substr(5)); };
    return {number(shown(0)), number(shown(last))};
  }
};

TEST_F(ViewerTest, WindowTitleAndFirstPage) {
  write_lines(3);
  // Queued ahead of Esc, so it runs while the viewer's window is still open.
  keys_.then([&] {
    const kit::Window* w = kit::window_info();
    EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(2, 0, 22, 79));
    EXPECT_EQ(w->border, 1);
    EXPECT_EQ(w->border_attr, 0x1e);
    // The title has 20 characters, centred in 80 columns: (80 - 20) / 2 = 30.
    EXPECT_EQ(screen_row(2).substr(30, 20), "[ KELPDAY Log File ]");
    EXPECT_EQ(attr(2, 30), 0x1e);
    EXPECT_EQ(screen_row(2)[0], '\xc9');
    EXPECT_EQ(shown(0), "line 1");
    EXPECT_EQ(shown(2), "line 3");
    EXPECT_EQ(shown(3), "");
    EXPECT_EQ(attr(kFirstRow, 1), 0x1b);
    EXPECT_EQ(attr(kFirstRow + 18, 78), 0x1b);
    EXPECT_EQ(bells(), 0);
  });
  keys_.add(kit::kKeyEsc);
  EXPECT_EQ(view(), 0);
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(ViewerTest, KeysMoveByLineAndPage) {
  using namespace kit;
  // line numbers shown on the first and last row, after each key
  struct Case {
    int lines;
    std::vector<PageStep> steps;
  } cases[] = {
      // The whole file fits: every key but Esc rings.
      {19,
       {{kKeyHome, 1, 19, true},
        {kKeyEnd, 1, 19, true},
        {kKeyUp, 1, 19, true},
        {kKeyDown, 1, 19, true},
        {kKeyPgUp, 1, 19, true},
        {kKeyPgDn, 1, 19, true},
        {kKeyLeft, 1, 19, true},
        {kKeyRight, 1, 19, true},
        {'x', 1, 19, true}}},
      {5, {{kKeyDown, 1, 5, true}, {kKeyEnd, 1, 5, true}}},
      // End shows 2-20; PgUp with fewer than 19 lines above goes Home.
      {20,
       {{kKeyEnd, 2, 20, false},
        {kKeyEnd, 2, 20, true},
        {kKeyPgUp, 1, 19, false},
        {kKeyDown, 2, 20, false},
        {kKeyDown, 2, 20, true},
        {kKeyUp, 1, 19, false}}},
      {50,
       {{kKeyPgDn, 20, 38, false},
        {kKeyPgDn, 32, 50, false},
        {kKeyPgDn, 32, 50, true},
        {kKeyPgUp, 13, 31, false},
        {kKeyRight, 14, 32, false},
        {kKeyLeft, 13, 31, false},
        {kKeyUp, 12, 30, false},
        {kKeyPgUp, 1, 19, false},
        {kKeyHome, 1, 19, true},
        {kKeyEnd, 32, 50, false},
        {kKeyHome, 1, 19, false},
        {kKeyF2, 1, 19, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    write_lines(c.lines);
    kit::kit_state().bells = 0;
    keys_.then([&] { EXPECT_EQ(page(), std::make_pair(1, std::min(c.lines, kRows))); });
    script_pages(c.steps, page);
    keys_.add(kKeyEsc);
    EXPECT_EQ(view(), 0);
    EXPECT_TRUE(keys_.done());
  }
}

// Opening tries to show the first page and rings once, as there is none; the three keys then ring
// once each, which makes 4.
TEST_F(ViewerTest, EmptyFileRingsOnOpening) {
  dir_.write("F.TXT", "");
  keys_.then([&] {
    EXPECT_EQ(bells(), 1);
    for (int r = 0; r < kRows; ++r) EXPECT_EQ(shown(r), "") << r;
  });
  keys_.add({kit::kKeyPgDn, kit::kKeyEnd, kit::kKeyDown});
  keys_.then([&] { EXPECT_EQ(bells(), 4); });
  keys_.add(kit::kKeyEsc);
  EXPECT_EQ(view(), 0);
}

TEST_F(ViewerTest, LongLinesAreCutAndSplit) {
  const std::string a100(100, 'a'), b200(200, 'b');
  dir_.write("F.TXT", a100 + "\r\n" + b200 + "\r\nend\r\n\xc4\xcd box\r\ntab\there\r\n");
  keys_.then([&] {
    EXPECT_EQ(shown(0), std::string(78, 'a'));
    EXPECT_EQ(shown(1), std::string(78, 'b'));  // the first 127 characters
    EXPECT_EQ(shown(2), std::string(73, 'b'));  // the other 73
    EXPECT_EQ(shown(3), "end");
    EXPECT_EQ(shown(4), "\xc4\xcd box");  // bytes above 127 are shown
    EXPECT_EQ(shown(5), "tab\there");
    EXPECT_EQ(shown(6), "");
  });
  keys_.add(kit::kKeyEsc);
  EXPECT_EQ(view(), 0);
}

TEST_F(ViewerTest, ReadingBoxShowsWhileTheFileIsRead) {
  // The box is gone before the viewer reads its first key, so a queued check would miss it. The
  // display keeps the screens it is given, the box's refresh first.
  testing::RecordingDisplay display;
  kit::kit_state().display = &display;
  write_lines(2);
  keys_.add(kit::kKeyEsc);
  EXPECT_EQ(view(), 0);
  // The display is a local object, so the kit must let go of it before the test ends.
  kit::kit_state().display = nullptr;
  ASSERT_FALSE(display.screens.empty());
  const kit::Screen& box = display.screens.front();
  EXPECT_EQ(box.text(11).substr(30, 21), "Reading selected file");
  EXPECT_EQ(box.attr(11, 30), 0x1f);
  EXPECT_EQ(box.text(9).substr(26, 2), "\xda\xc4");
  // The box ends on row 13, which puts its shadow on row 14.
  EXPECT_EQ(box.attr(14, 30), 0x70);  // the shadow under it
}

TEST_F(ViewerTest, MissingFileAndUnopenableWindow) {
  keys_.then([&] { EXPECT_TRUE(shows("Error opening NOPE.TXT")); });
  // Closes the popup, which otherwise keeps view_file from returning.
  keys_.add(kit::kKeyEnter);
  EXPECT_EQ(view_file("NOPE.TXT", std::nullopt, 2, 0, 22, 79, 1, 0x1e, 0x1b, 0x70), 1);
  EXPECT_EQ(kit::window_count(), 0);

  // A window that cannot be opened: nothing shown, no key read.
  write_lines(3);
  const kit::Screen::Cells before = kit::kit_state().screen.cells();
  // Top row 20 lies below bottom row 10, so the window is refused. The reading box has come and
  // gone by then, and the cells under it must be back as they were.
  EXPECT_EQ(view_file("F.TXT", std::nullopt, 20, 0, 10, 79, 1, 0x1e, 0x1b, 0x70), 0);
  EXPECT_EQ(kit::kit_state().screen.cells(), before);
  EXPECT_TRUE(keys_.done());
}

}  // namespace
}  // namespace kelpday
