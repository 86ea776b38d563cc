#include "manager/history_rows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/history_file.h"
#include "common/history_line.h"
#include "kit/keys.h"
#include "kit/status.h"
#include "kit/window.h"
#include "manager/file_commands.h"
#include "manager/manager_fixture.h"

namespace kelpday {
namespace {

using kit::Key;

// The window's interior: rows 3-21, columns 1-78.
constexpr int kFirstRow = 3;
constexpr int kRows = 19;

// Entry n, a copy by record n, a second apart; `reason` after it.
std::string entry_line(int n, const std::string& reason = "") {
  HistoryEntry e;
  e.time = HistoryTime{make_date(2027, 12, 25), 1, n / 60, n % 60};
  e.program = "run";
  e.record = static_cast<std::uint64_t>(n);
  e.name = "NEWS";
  e.action = "copy";
  e.from = "KDAT\\NEWS.BBS";
  e.to = "BBS\\NEWS.BBS";
  e.reason = reason;
  return format_history_line(e);
}

std::string entries(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += entry_line(i);
  return text;
}

class HistoryWindowTest : public testing::ManagerTest {
 protected:
  static std::string shown(int row) {
    std::string s = screen_row(kFirstRow + row).substr(1, 78);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  // The record number of the entry on a row, 0 for a row without one.
  static int number(int row) {
    const std::string s = shown(row);
    const std::size_t hash = s.find(" #");
    return hash == std::string::npos || s[0] == ' ' ? 0 : std::stoi(s.substr(hash + 2));
  }
  // The entries on the first and the last non-empty row.
  static std::pair<int, int> page() {
    int last = kRows - 1;
    while (last > 0 && shown(last).empty()) --last;
    return {number(0), number(last)};
  }
  // The window says `text` alone, under its title, until Enter.
  void expect_said(const std::string& text) {
    keys_.then([text] {
      EXPECT_TRUE(shows(kHistoryTitle));
      EXPECT_TRUE(shows(text)) << text;
      EXPECT_FALSE(shows("[ Error ]"));
    });
    keys_.add(kit::kKeyEnter);
    view_history_command();
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(kit::window_count(), 0);
  }
};

TEST_F(HistoryWindowTest, NewestFirstInViewLogsWindow) {
  // A line not in the format and a last line a crash cut are passed over.
  dir_.write(kHistoryFileName, entry_line(1) + "not a line\r\n" + entry_line(2) + entry_line(3) +
                                   entry_line(4).substr(0, 30));
  keys_.then([&] {
    const kit::Window* w = kit::window_info();
    EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(2, 0, 22, 79));
    EXPECT_EQ(w->border, 1);
    EXPECT_EQ(w->border_attr, 0x1e);
    EXPECT_NE(screen_row(2).find(kHistoryTitle), std::string::npos);
    EXPECT_EQ(shown(0), "2027-12-25 01:00:03 run #3 NEWS: copy KDAT\\NEWS.BBS to BBS\\NEWS.BBS");
    EXPECT_EQ(number(1), 2);
    EXPECT_EQ(number(2), 1);
    EXPECT_EQ(shown(3), "");
    EXPECT_EQ(attr(kFirstRow, 1), 0x1b);
    EXPECT_EQ(bells(), 0);
  });
  keys_.add(kit::kKeyEsc);
  view_history_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(HistoryWindowTest, KeysMoveByRowAndPage) {
  using namespace kit;
  // the entries on the first and last row, after each key
  struct Case {
    int entries;
    std::vector<PageStep> steps;
  } cases[] = {
      {19,
       {{kKeyHome, 19, 1, true},
        {kKeyEnd, 19, 1, true},
        {kKeyUp, 19, 1, true},
        {kKeyDown, 19, 1, true},
        {kKeyPgDn, 19, 1, true},
        {'x', 19, 1, true}}},
      {20,
       {{kKeyEnd, 19, 1, false},
        {kKeyPgUp, 20, 2, false},
        {kKeyDown, 19, 1, false},
        {kKeyDown, 19, 1, true}}},
      {50,
       {{kKeyPgDn, 31, 13, false},
        {kKeyPgDn, 19, 1, false},
        {kKeyPgDn, 19, 1, true},
        {kKeyPgUp, 38, 20, false},
        {kKeyRight, 37, 19, false},
        {kKeyLeft, 38, 20, false},
        {kKeyUp, 39, 21, false},
        {kKeyPgUp, 50, 32, false},
        {kKeyHome, 50, 32, true},
        {kKeyEnd, 19, 1, false},
        {kKeyHome, 50, 32, false}}},
      // 18 rows after the second page: PgDn shows the last page.
      {56, {{kKeyPgDn, 37, 19, false}, {kKeyPgDn, 19, 1, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    dir_.write(kHistoryFileName, entries(c.entries));
    kit::kit_state().bells = 0;
    keys_.then(
        [&] { EXPECT_EQ(page(), std::make_pair(c.entries, std::max(1, c.entries - kRows + 1))); });
    script_pages(c.steps, page);
    keys_.add(kKeyEsc);
    view_history_command();
    EXPECT_TRUE(keys_.done());
  }
}

// An entry wider than the window goes on, indented, on the rows after it;
// the rows move one at a time, into it from either side.
TEST_F(HistoryWindowTest, ALongEntryTakesSeveralRows) {
  const std::string reason(120, 'r');
  dir_.write(kHistoryFileName, entries(20) + entry_line(21, reason));
  const std::string text =
      "2027-12-25 01:00:21 run #21 NEWS: copy KDAT\\NEWS.BBS to BBS\\NEWS.BBS: " + reason;
  keys_.then([&] {
    EXPECT_EQ(shown(0), text.substr(0, text.rfind(' ')));  // broken at the blank
    EXPECT_EQ(shown(1), "    " + std::string(74, 'r'));
    EXPECT_EQ(shown(2), "    " + std::string(46, 'r'));
    EXPECT_EQ(number(3), 20);
    EXPECT_EQ(number(18), 5);
  });
  keys_.add(kit::kKeyDown);
  keys_.then([&] {
    EXPECT_EQ(shown(0), "    " + std::string(74, 'r'));
    EXPECT_EQ(number(18), 4);
  });
  keys_.add({kit::kKeyDown, kit::kKeyDown});
  keys_.then([&] { EXPECT_EQ(page(), std::make_pair(20, 2)); });
  keys_.add(kit::kKeyUp);
  keys_.then([&] {
    EXPECT_EQ(shown(0), "    " + std::string(46, 'r'));  // its last row first
    EXPECT_EQ(number(18), 3);
  });
  keys_.add(kit::kKeyEnd);
  keys_.then([&] { EXPECT_EQ(page(), std::make_pair(19, 1)); });
  keys_.add(kit::kKeyPgUp);
  keys_.then([&] { EXPECT_EQ(shown(0), text.substr(0, text.rfind(' '))); });
  keys_.add(kit::kKeyEsc);
  view_history_command();
  EXPECT_TRUE(keys_.done());
}

TEST_F(HistoryWindowTest, NoHistoryAHistoryWithoutEntriesAndOneThatCannotBeRead) {
  expect_said("No history yet");

  dir_.write(kHistoryFileName, "not a line\r\n");
  expect_said("The history has no entries yet");

  std::remove(kHistoryFileName);
  dir_.mkdir(kHistoryFileName);
  expect_said(std::string("Cannot read ") + kHistoryFileName + ": " + std::strerror(EISDIR));
}

}  // namespace
}  // namespace kelpday
