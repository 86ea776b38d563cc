// The failure lines of a run: one a record and cause over the days, a few
// for each cause, and the totals counting each record once.
#include "cli/failure_digest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace kelpday::testing {
namespace {

const std::string kToday = "2028-01-01";

std::string told(const FailureDigest& d) {
  std::ostringstream err;
  d.tell(err);
  return err.str();
}

std::size_t lines_of(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string day(int n) { return "2027-12-" + std::to_string(21 + n); }

TEST(FailureDigest, ARecordFailingTheSameWayOnSeveralDaysIsOneLine) {
  FailureDigest d(kToday);
  for (int n = 0; n < 10; ++n) {
    d.due(3, false);
    d.failed(3, day(n), "#3 NEWS",
             "cannot copy KDAT\\NEWS.C1 to DISP\\NEWS.CLR: KDAT\\NEWS.C1: "
             "No such file or directory",
             false);
    d.due(4, false);
  }
  d.due(3, false);
  d.failed(3, kToday, "#3 NEWS", "cannot delete DISP\\NEWS.CLR: Permission denied", false);
  d.due(5, false);
  d.failed(5, day(3), "#5 EVE",
           "cannot copy KDAT\\EVE.BBS to DISP\\EVE.BBS: KDAT\\EVE.BBS: "
           "No such file or directory",
           false);
  EXPECT_EQ(told(d),
            "kelpday: #3 NEWS: cannot copy KDAT\\NEWS.C1 to DISP\\NEWS.CLR: KDAT\\NEWS.C1: No such "
            "file or directory (on 10 days, 2027-12-21 to 2027-12-30)\n"
            "kelpday: #3 NEWS: cannot delete DISP\\NEWS.CLR: Permission denied\n"
            "kelpday: 2027-12-24: #5 EVE: cannot copy KDAT\\EVE.BBS to DISP\\EVE.BBS: "
            "KDAT\\EVE.BBS: No such file or directory\n");
  EXPECT_EQ(d.totals_line(), "kelpday: 2 of 3 records failed (see KELPDAY.HIS)");
}

// However many records fail, and for how many causes, the lines stay
// within a screen; every failure is counted in them.
TEST(FailureDigest, ManyFailuresAreCountedNotListed) {
  struct Case {
    const char* what;
    std::size_t records;
    std::size_t causes;  // the records share them in turn
    std::size_t lines;   // told, not counting the totals
  };
  const Case cases[] = {
      {"one", 1, 1, 1},
      {"as many as shown", FailureDigest::kShownPerCause, 1, FailureDigest::kShownPerCause},
      {"one cause", 20000, 1, FailureDigest::kShownPerCause + 1},
      {"two causes", 500, 2, FailureDigest::kShownFailures + 2},
      {"a cause for each", 20000, 20000, FailureDigest::kShownFailures + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FailureDigest d(kToday);
    for (std::size_t i = 0; i < c.records; ++i) {
      d.due(i, false);
      d.failed(i, kToday, "#" + std::to_string(i) + " R",
               "cannot copy: reason " + std::to_string(i % c.causes), false);
    }
    d.due(c.records, false);
    const std::string text = told(d);
    EXPECT_EQ(lines_of(text), c.lines) << text;
    EXPECT_LE(lines_of(text), 25u);
    // The lines shown and the counts of the rest add up to the records.
    std::size_t counted = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      const std::size_t more = line.find(" more failed");
      counted += more == std::string::npos ? 1 : std::stoul(line.substr(9, more - 9));
    }
    EXPECT_EQ(counted, c.records);
    EXPECT_EQ(d.totals_line(), "kelpday: " + std::to_string(c.records) + " of " +
                                   std::to_string(c.records + 1) +
                                   " records failed (see KELPDAY.HIS)");
  }
}

TEST(FailureDigest, TheCauseIsTheReasonAfterTheLastColon) {
  EXPECT_EQ(failure_cause("cannot copy A to B: A: No such file or directory"),
            "No such file or directory");
  EXPECT_EQ(failure_cause("no alternative to install"), "no alternative to install");
}

// The days of a catch-up count once they stand; dropped, they leave no line
// and no count, and the days made again are told once.
TEST(FailureDigest, HeldDaysCountOnceKept) {
  FailureDigest d(kToday);
  const auto catch_up = [&d] {
    for (int n = 0; n < 3; ++n) {
      d.due(1, true);
      d.failed(1, day(n), "#1 A", "cannot copy: gone", true);
      d.due(2, true);
    }
  };
  catch_up();
  EXPECT_EQ(told(d), "");
  EXPECT_EQ(d.records_due(), 0u);
  d.drop();
  EXPECT_EQ(told(d), "");
  catch_up();
  d.keep();
  d.due(1, false);
  d.failed(1, kToday, "#1 A", "cannot copy: gone", false);
  EXPECT_EQ(told(d), "kelpday: #1 A: cannot copy: gone (on 4 days, 2027-12-21 to 2028-01-01)\n");
  EXPECT_EQ(d.totals_line(), "kelpday: 1 of 2 records failed (see KELPDAY.HIS)");
}

TEST(FailureDigest, ARunWithoutFailuresTellsNothingButItsTotals) {
  FailureDigest d(kToday);
  d.due(0, false);
  EXPECT_EQ(told(d), "");
  EXPECT_EQ(d.totals_line(), "kelpday: 1 record due, none failed");
}

}  // namespace
}  // namespace kelpday::testing
