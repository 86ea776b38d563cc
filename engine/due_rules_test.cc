#include "engine/due_rules.h"

#include <gtest/gtest.h>

#include "common/record.h"
#include "engine/calendar.h"

namespace kelpday {
namespace {

// The date, from 1990 on, whose day_stamp is the given one.
CivilDate date_of_stamp(std::uint16_t stamp) {
  int year = 1990;
  int month = 1;
  int day = 1;
  for (std::uint16_t s = 0; s != stamp; ++s) {
    if (++day > days_in_month(year, month)) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  return make_date(year, month, day);
}

class DueRules : public ::testing::Test {
 protected:
  void TearDown() override { record_reset(); }
  static void set_rotation(std::uint16_t mode, std::uint16_t arg, std::uint16_t last) {
    current_record = ScheduleRecord{};
    current_record.kind = 1;
    current_record.rotation_mode = mode;
    current_record.rotation_arg = arg;
    current_record.last_run_or_month = last;
  }
};

struct RotationCase {
  const char* what;
  std::uint16_t mode, arg, last;
  CivilDate today;
  bool due;
};

TEST_F(DueRules, RotationTable) {
  const CivilDate monday = make_date(2027, 1, 4);
  const CivilDate sunday = make_date(2027, 1, 3);
  const RotationCase cases[] = {
      {"every 7 days, 1 day after", 1, 7, 100, date_of_stamp(101), false},
      {"every 7 days, 6 days after", 1, 7, 100, date_of_stamp(106), false},
      {"every 7 days, 7 days after", 1, 7, 100, date_of_stamp(107), true},
      {"every 7 days, long after", 1, 7, 100, date_of_stamp(4000), true},
      {"every 0 days, same day", 1, 0, 100, date_of_stamp(100), true},
      {"every 0 days, stamp in the future", 1, 0, 100, date_of_stamp(99), false},
      {"sum wraps: 65530 + 10 = 4, on 3", 1, 10, 65530, date_of_stamp(3), false},
      {"sum wraps: 65530 + 10 = 4, on 4", 1, 10, 65530, date_of_stamp(4), true},
      {"sum wraps: 65530 + 10 = 4, on 60000", 1, 10, 65530, date_of_stamp(60000), true},
      {"no wrap: 65520 + 10, on 65529", 1, 10, 65520, date_of_stamp(65529), false},
      {"no wrap: 65520 + 10, on 65530", 1, 10, 65520, date_of_stamp(65530), true},
      {"weekday 0 on a Sunday", 2, 0, 0, sunday, true},
      {"weekday 0 on a Monday", 2, 0, 0, monday, false},
      {"weekday 1 on a Monday", 2, 1, 0, monday, true},
      {"weekday 6 on a Saturday", 2, 6, 0, make_date(2027, 1, 2), true},
      {"weekday 7 is never", 2, 7, 0, sunday, false},
      {"weekday 65535 is never", 2, 65535, 0, monday, false},
      {"mode 0 every run", 0, 5, 60000, monday, true},
      {"mode 3 every run", 3, 0, 0, sunday, true},
      {"mode 9 every run", 9, 7, 0, monday, true},
      {"mode 65535 every run", 65535, 1, 1, monday, true},
  };
  for (const RotationCase& c : cases) {
    set_rotation(c.mode, c.arg, c.last);
    FixedClock clock(c.today);
    EXPECT_EQ(rotation_due(clock), c.due) << c.what;
  }
}

TEST_F(DueRules, EveryNDaysGoesOnAcrossTheYearEnd) {
  // Stamped on 28 December, due again seven days later, in January.
  for (int year : {1990, 2026, 2027}) {
    set_rotation(1, 7, 0);
    FixedClock clock(make_date(year, 12, 28));
    stamp_rotation(clock);
    clock.set(make_date(year + 1, 1, 3));
    EXPECT_FALSE(rotation_due(clock)) << year;
    clock.set(make_date(year + 1, 1, 4));
    EXPECT_TRUE(rotation_due(clock)) << year;
    // And once stamped in January it waits its seven days again.
    stamp_rotation(clock);
    clock.set(make_date(year + 1, 1, 10));
    EXPECT_FALSE(rotation_due(clock)) << year;
    clock.set(make_date(year + 1, 1, 11));
    EXPECT_TRUE(rotation_due(clock)) << year;
  }
}

TEST_F(DueRules, StampRotationChangesModeOneOnly) {
  FixedClock clock(make_date(2027, 1, 4));
  set_rotation(1, 7, 100);
  stamp_rotation(clock);
  EXPECT_EQ(current_record.last_run_or_month, 13517);
  for (std::uint16_t mode : {0, 2, 3, 9}) {
    set_rotation(mode, 1, 100);
    stamp_rotation(clock);
    EXPECT_EQ(current_record.last_run_or_month, 100) << "mode " << mode;
  }
}

TEST_F(DueRules, DateTable) {
  struct Case {
    std::uint16_t month, day;
    CivilDate today;
    bool due;
  } cases[] = {
      {12, 25, make_date(2027, 12, 25), true},
      {12, 25, make_date(1995, 12, 25), true},
      {12, 25, make_date(2027, 12, 24), false},
      {12, 25, make_date(2027, 11, 25), false},
      {2, 29, make_date(2028, 2, 29), true},
      {2, 29, make_date(2027, 3, 1), false},
      {2, 30, make_date(2028, 3, 1), false},
      {1, 0, make_date(2027, 1, 1), false},
      {13, 1, make_date(2027, 1, 1), false},
      {0, 1, make_date(2027, 1, 1), false},
      {1, 65535, make_date(2027, 1, 31), false},
  };
  for (const Case& c : cases) {
    current_record = ScheduleRecord{};
    current_record.kind = 3;
    current_record.last_run_or_month = c.month;
    current_record.day = c.day;
    FixedClock clock(c.today);
    EXPECT_EQ(date_due(clock), c.due) << c.month << "/" << c.day << " on " << c.today.year << "-"
                                      << c.today.month << "-" << c.today.day;
  }
}

TEST_F(DueRules, RulesLookAtTheirFieldsOnly) {
  // Kind, counts and names do not change the answer.
  set_rotation(2, 1, 0);
  current_record.kind = 0;
  current_record.file_count = 0;
  current_record.next_index = 9;
  EXPECT_TRUE(rotation_due(FixedClock(make_date(2027, 1, 4))));
  current_record.last_run_or_month = 1;
  current_record.day = 4;
  EXPECT_TRUE(date_due(FixedClock(make_date(2027, 1, 4))));
}

}  // namespace
}  // namespace kelpday
