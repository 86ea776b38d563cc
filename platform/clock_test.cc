#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace kelpday {
namespace {

TEST(MakeDate, WeekdayAndDayOfYear) {
  struct Case {
    int year, month, day, weekday, yday;
  };
  const Case cases[] = {
      {1990, 1, 1, 1, 0},                           // Monday
      {2000, 2, 29, 2, 59},                         // leap day, Tuesday
      {2000, 3, 1, 3, 60},    {1900, 3, 1, 4, 59},  // 1900 is no leap year
      {2024, 12, 31, 2, 365}, {2027, 1, 4, 1, 3},
      {2026, 12, 22, 2, 355}, {1980, 1, 6, 0, 5},  // Sunday
      {2038, 1, 19, 2, 18},
  };
  for (const Case& c : cases) {
    CivilDate d = make_date(c.year, c.month, c.day);
    SCOPED_TRACE(::testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(d.year, c.year);
    EXPECT_EQ(d.month, c.month);
    EXPECT_EQ(d.day, c.day);
    EXPECT_EQ(d.weekday, c.weekday);
    EXPECT_EQ(d.yday, c.yday);
  }
}

TEST(IsLeapYear, EveryFourthYearButCenturiesNotDivisibleBy400) {
  for (int year : {1992, 2000, 2024, 2400}) EXPECT_TRUE(is_leap_year(year)) << year;
  // 1990 and 2027 fail the division by 4, 1900 and 2100 the one by 400.
  for (int year : {1900, 1990, 2027, 2100}) EXPECT_FALSE(is_leap_year(year)) << year;
}

TEST(FixedClock, ReturnsWhatWasSet) {
  FixedClock clock(make_date(2027, 1, 4));
  EXPECT_EQ(clock.today().weekday, 1);
  clock.set(make_date(2027, 1, 9));
  EXPECT_EQ(clock.today().day, 9);
  EXPECT_EQ(clock.today().weekday, 6);
}

TEST(SystemClock, AgreesWithTheLocalCalendar) {
  // The date, weekday and day of the year match the C library's local time;
  // tried again when midnight passes between the readings.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const CivilDate d = SystemClock().today();
    const std::time_t after = std::time(nullptr);
    std::tm first{};
    std::tm last{};
    localtime_r(&before, &first);
    localtime_r(&after, &last);
    // When both outer readings fall on the same day, the date read between them must be that day
    // too.
    if (first.tm_yday != last.tm_yday) continue;
    EXPECT_EQ(d.year, first.tm_year + 1900);
    EXPECT_EQ(d.month, first.tm_mon + 1);
    EXPECT_EQ(d.day, first.tm_mday);
    EXPECT_EQ(d.weekday, first.tm_wday);
    EXPECT_EQ(d.yday, first.tm_yday);
    return;
  }
  // Reached only when all three attempts were skipped, so that the test cannot pass without having
  // compared anything.
  ADD_FAILURE() << "the date kept changing";
}

}  // namespace
}  // namespace kelpday
