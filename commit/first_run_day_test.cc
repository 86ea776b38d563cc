#include "commit/first_run_day.h"

#include <gtest/gtest.h>

namespace kelpday {
namespace {

TEST(FirstRunDay, IsTomorrowOnceTodaysRunIsMade) {
  const CivilDate today = make_date(2027, 12, 25);
  struct Case {
    std::optional<CivilDate> made;  // the run KELPDAY.RUN says is made
    long after_today;
  } cases[] = {
      {std::nullopt, 0},
      {make_date(2027, 12, 24), 0},
      {today, 1},
      {make_date(2027, 12, 26), 1},  // a clock set back: today's is made too
  };
  for (const Case& c : cases) {
    RunStateRead state;
    state.date = c.made;
    EXPECT_EQ(day_number(first_run_day(state, today)), day_number(today) + c.after_today)
        << (c.made ? iso_date(*c.made) : "no run");
  }
}

}  // namespace
}  // namespace kelpday
