// File > History through the real terminal: the dated history newest first,
// paged, what a Rotate adds at its top, and a history missing or unreadable.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tests/manager/manager_session.h"

namespace kelpday::testing {
namespace {

class HistoryTerminalTest : public ManagerSession {
 protected:
  void leave() {
    press(keys::kEsc);
    t_->send(keys::kEsc);
    t_->send(keys::kEsc);
    expect_clean_exit(0);
  }
};

// The time of run n: two runs a day from 2027-12-02 on.
std::string time_of(int n) {
  char time[32];
  std::snprintf(time, sizeof time, "2027-12-%02d 00:05:01", 1 + n / 2);
  return time;
}

// The stored totals line of run n, and its text.
std::string totals(int n) {
  return time_of(n) + "\trun\t\ttotal\t" + std::to_string(n) + "\t0\t0\tok\t\r\n";
}
std::string shown_totals(int n) {
  return time_of(n) + " run: totals: " + std::to_string(n) + " records, 0 changed, 0 failed";
}

TEST_F(HistoryTerminalTest, TheItemBesideViewLogAndTheHistoryNewestFirst) {
  configure();
  std::string history;
  for (int n = 2; n <= 40; ++n) history += totals(n);
  dir_.write("KELPDAY.HIS", history);
  start();
  step("f", "View log");
  EXPECT_EQ(text(6, 25, 7), "History");
  step("h", "[ KELPDAY History ]");
  EXPECT_EQ(shown(0), shown_totals(40));
  EXPECT_EQ(shown(18), shown_totals(22));
  press(keys::kPgDn);
  EXPECT_EQ(shown(0), shown_totals(21));
  EXPECT_EQ(shown(18), shown_totals(3));
  press(keys::kEnd);
  EXPECT_EQ(shown(18), shown_totals(2));
  press(keys::kHome);
  EXPECT_EQ(shown(0), shown_totals(40));
  press(keys::kEsc);
  EXPECT_TRUE(t_->wait_for_no_text("[ KELPDAY History ]"));
  // Back in the File pull-down; Rotate adds its totals, shown first.
  step("r", "[ Rotate ]");
  press(keys::kEnter);
  step("h", "[ KELPDAY History ]");
  EXPECT_NE(shown(0).find(" manager: totals: 0 records, 0 changed, 0 failed"), std::string::npos)
      << t_->screen_text();
  EXPECT_EQ(shown(1), shown_totals(40));
  leave();
}

TEST_F(HistoryTerminalTest, NoHistoryOrOneThatCannotBeRead) {
  configure();
  start();
  step("fh", "No history yet");
  EXPECT_NE(t_->screen_text().find("[ KELPDAY History ]"), std::string::npos);
  leave();

  dir_.mkdir("KELPDAY.HIS");
  start();
  step("fh", std::string("Cannot read KELPDAY.HIS: ") + std::strerror(EISDIR));
  leave();
}

}  // namespace
}  // namespace kelpday::testing
