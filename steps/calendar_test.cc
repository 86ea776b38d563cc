#include "steps/calendar.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelpday {
namespace {

struct StampCase {
  int year, month, day;
  std::uint16_t stamp;
};

TEST(DayStamp, CountsDaysFromFirstJanuary1990AndWraps) {
  const StampCase cases[] = {
      {1990, 1, 1, 0},     {1990, 1, 2, 1},     {1990, 12, 31, 364},   {1991, 1, 1, 365},
      {1991, 12, 31, 729}, {1992, 1, 1, 730},   {1992, 12, 31, 1095},  {1993, 1, 1, 1096},
      {2000, 3, 1, 3712},  {2027, 1, 4, 13517}, {1989, 12, 31, 65535}, {1980, 1, 1, 61883},
      {2169, 6, 6, 65535}, {2169, 6, 7, 0},     {2169, 6, 8, 1},
  };
  for (const StampCase& c : cases) {
    EXPECT_EQ(day_stamp(make_date(c.year, c.month, c.day)), c.stamp)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DayStamp, GrowsByOneEveryDayAcrossYearEnds) {
  CivilDate d = make_date(1990, 1, 1);
  std::uint16_t expected = 0;
  for (int year = 1990; year < 2031; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= days_in_month(year, month); ++day) {
        d = make_date(year, month, day);
        ASSERT_EQ(day_stamp(d), expected) << year << "-" << month << "-" << day;
        ++expected;
      }
    }
  }
}

TEST(Calendar, ValidDates) {
  struct Case {
    int year, month, day;
    bool valid;
  } cases[] = {
      {2027, 1, 31, true},  {2027, 2, 28, true},  {2027, 2, 29, false}, {2028, 2, 29, true},
      {1900, 2, 29, false}, {2000, 2, 29, true},  {2027, 4, 31, false}, {2027, 2, 30, false},
      {2027, 0, 1, false},  {2027, 13, 1, false}, {2027, 6, 0, false},  {2027, 12, 31, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_date(c.year, c.month, c.day), c.valid)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(Calendar, WeekdayNames) {
  EXPECT_STREQ(weekday_name(0), "Sunday");
  EXPECT_STREQ(weekday_name(6), "Saturday");
  EXPECT_EQ(weekday_name(7), nullptr);
  EXPECT_EQ(weekday_name(-1), nullptr);
}

TEST(Calendar, DayNumbersCountDaysBothWays) {
  // Every day from 1899 to 2101 follows the one before, and back.
  CivilDate d = make_date(1899, 1, 1);
  long n = day_number(d);
  EXPECT_EQ(n, -33237);
  while (d.year < 2102) {
    const CivilDate next = add_days(d, 1);
    ASSERT_EQ(day_number(next), n + 1) << iso_date(d);
    const CivilDate back = date_of_day_number(n);
    ASSERT_EQ(iso_date(back), iso_date(d));
    ASSERT_EQ(back.weekday, d.weekday) << iso_date(d);
    ASSERT_EQ(back.yday, d.yday) << iso_date(d);
    d = next;
    ++n;
  }
  EXPECT_EQ(iso_date(add_days(make_date(2028, 2, 28), 1)), "2028-02-29");
  EXPECT_EQ(iso_date(add_days(make_date(2027, 2, 28), 1)), "2027-03-01");
  EXPECT_EQ(iso_date(add_days(make_date(2027, 12, 31), 1)), "2028-01-01");
  EXPECT_EQ(iso_date(add_days(make_date(2028, 1, 1), -366)), "2026-12-31");
  EXPECT_EQ(day_number(make_date(1990, 1, 1)), 0);
  EXPECT_EQ(iso_date(make_date(987, 6, 5)), "0987-06-05");
}

}  // namespace
}  // namespace kelpday
