#include "commit/run_state.h"

#include <gtest/gtest.h>

#include "steps/calendar.h"

namespace kelpday {
namespace {

const CivilDate kDay = make_date(2027, 1, 1);

ScheduleRecord named(const char* name) {
  ScheduleRecord r;
  set_name_text(r.display_name, name);
  r.kind = 1;
  return r;
}

TEST(RunState, TheDigestLineComesBackWithTheDate) {
  const LeftRecords left = left_records("2027-01-03", {named("A"), named("B")});
  const RunStateRead read = parse_run_state_file(format_run_state(kDay, left));
  EXPECT_TRUE(read.problem.empty()) << read.problem;
  ASSERT_TRUE(read.date);
  EXPECT_EQ(iso_date(*read.date), "2027-01-01");
  ASSERT_TRUE(read.left);
  EXPECT_EQ(read.left->date, "2027-01-03");
  EXPECT_EQ(read.left->digests, left.digests);
  EXPECT_FALSE(read.pending);
}

TEST(RunState, AFileOfThePreviousReleaseSaysNothingOfTheRecords) {
  for (const std::string text :
       {"2027-01-01\r\n", " 2027-01-01 ", "2027-01-01\r\ncatch-up through 2027-01-03\r\n"}) {
    SCOPED_TRACE(text);
    const RunStateRead read = parse_run_state_file(text);
    EXPECT_TRUE(read.problem.empty()) << read.problem;
    EXPECT_TRUE(read.date);
    EXPECT_FALSE(read.left);
  }
}

TEST(RunState, AMalformedDigestLineIsAMalformedFile) {
  const std::string line = format_left_line(left_records("2027-01-01", {named("A")}));
  const RunStateRead read =
      parse_run_state_file("2027-01-01\r\n" + line.substr(0, line.size() - 1) + "\r\n");
  EXPECT_EQ(read.problem, "KELPDAY.RUN: not a date as YYYY-MM-DD");
  EXPECT_FALSE(read.date);
  EXPECT_FALSE(read.left);
}

}  // namespace
}  // namespace kelpday
