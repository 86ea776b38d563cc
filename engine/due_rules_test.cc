#include "engine/due_rules.h"

#include <gtest/gtest.h>

#include "common/left_records.h"
#include "common/record.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// The date, from 1990 on, whose day_stamp is the given one.
CivilDate date_of_stamp(std::uint16_t stamp) {
  // Count 0 is 1 January 1990, and each step moves one calendar day on: 31 gives 1 February and 40
  // gives 10 February. Walking the calendar keeps the expected dates independent of day_stamp.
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

ScheduleRecord rotation(std::uint16_t mode, std::uint16_t arg, std::uint16_t last) {
  ScheduleRecord r;
  r.kind = 1;
  r.rotation_mode = mode;
  r.rotation_arg = arg;
  r.last_run_or_month = last;
  return r;
}

ScheduleRecord dated(std::uint16_t kind, std::uint16_t month, std::uint16_t day) {
  ScheduleRecord r;
  r.kind = kind;
  r.last_run_or_month = month;
  r.day = day;
  return r;
}

struct RotationCase {
  const char* what;
  std::uint16_t mode, arg, last;
  CivilDate today;
  bool due;
};

TEST(DueRules, RotationTable) {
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
      // DOS stamps: 400 is 2026-12-31; 401, which no date up to 2027-02-01
      // has, is read as a day count (1991-02-06).
      {"DOS stamp 400 + 99 days, on 2027-02-01", 1, 99, 400, make_date(2027, 2, 1), false},
      {"DOS stamp 400 + 32 days, on 2027-02-01", 1, 32, 400, make_date(2027, 2, 1), true},
      {"DOS-range 401 + 99 days, on 2027-02-01", 1, 99, 401, make_date(2027, 2, 1), true},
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
    const ScheduleRecord r = rotation(c.mode, c.arg, c.last);
    EXPECT_EQ(rotation_due(r, c.today), c.due) << c.what;
    EXPECT_EQ(record_due(r, c.today), c.due) << c.what;
  }
}

TEST(DueRules, EveryNDaysGoesOnAcrossTheYearEnd) {
  // Stamped on 28 December, due again seven days later, in January.
  for (int year : {1990, 2026, 2027}) {
    // A record holding 0 is stamped in the default DOS form. On 3 January six days have passed
    // since 28 December, on 4 January seven.
    ScheduleRecord r = stamp_rotation(rotation(1, 7, 0), make_date(year, 12, 28));
    EXPECT_FALSE(rotation_due(r, make_date(year + 1, 1, 3))) << year;
    EXPECT_TRUE(rotation_due(r, make_date(year + 1, 1, 4))) << year;
    // And once stamped in January it waits its seven days again.
    r = stamp_rotation(r, make_date(year + 1, 1, 4));
    EXPECT_FALSE(rotation_due(r, make_date(year + 1, 1, 10))) << year;
    EXPECT_TRUE(rotation_due(r, make_date(year + 1, 1, 11))) << year;
  }
}

TEST(DueRules, StampRotationChangesModeOneOnly) {
  const CivilDate date = make_date(2027, 1, 4);
  EXPECT_EQ(stamp_rotation(rotation(1, 7, 13000), date).last_run_or_month, 13517);
  EXPECT_EQ(stamp_rotation(rotation(1, 7, 100), date).last_run_or_month, 40);
  for (std::uint16_t mode : {0, 2, 3, 9}) {
    EXPECT_EQ(stamp_rotation(rotation(mode, 1, 100), date).last_run_or_month, 100)
        << "mode " << mode;
  }
}

TEST(DueRules, DateTable) {
  struct Case {
    std::uint16_t month, day;
    CivilDate today;
    bool due;
  } cases[] = {
      {12, 25, make_date(2027, 12, 25), true},   {12, 25, make_date(1995, 12, 25), true},
      {12, 25, make_date(2027, 12, 24), false},  {12, 25, make_date(2027, 11, 25), false},
      {2, 29, make_date(2028, 2, 29), true},     {2, 29, make_date(2027, 3, 1), false},
      {2, 30, make_date(2028, 3, 1), false},     {1, 0, make_date(2027, 1, 1), false},
      {13, 1, make_date(2027, 1, 1), false},     {0, 1, make_date(2027, 1, 1), false},
      {1, 65535, make_date(2027, 1, 31), false},
  };
  for (const Case& c : cases) {
    for (std::uint16_t kind : {2, 3, 4}) {
      EXPECT_EQ(record_due(dated(kind, c.month, c.day), c.today), c.due)
          << c.month << "/" << c.day << " on " << iso_date(c.today) << ", kind " << kind;
    }
  }
}

TEST(DueRules, RulesLookAtTheirFieldsOnly) {
  // Kind, counts and names do not change the answer of a rule.
  ScheduleRecord r = rotation(2, 1, 0);
  // Kind 0 is never due as a record, yet the single rules still answer, because choosing by kind
  // is left to record_due.
  r.kind = 0;
  r.file_count = 0;
  r.next_index = 9;
  EXPECT_TRUE(rotation_due(r, make_date(2027, 1, 4)));
  // The record now meets the weekday rule and the date rule at once, so a false answer in the loop
  // below can come from its kind alone.
  r.last_run_or_month = 1;
  r.day = 4;
  EXPECT_TRUE(date_due(r, make_date(2027, 1, 4)));
  // The kind picks the rule; kinds other than 1 to 4 are never due.
  for (std::uint16_t kind : {0, 5, 9, 65535}) {
    r.kind = kind;
    EXPECT_FALSE(record_due(r, make_date(2027, 1, 4))) << kind;
  }
}

TEST(DueRules, RecordsThatCanNeverFire) {
  struct Case {
    ScheduleRecord record;
    const char* reason;  // nullptr: some date makes it due
  } cases[] = {
      {rotation(2, 6, 0), nullptr},
      {rotation(2, 7, 0), "weekday 7 never comes (0 Sunday to 6 Saturday)"},
      {rotation(2, 65535, 0), "weekday 65535 never comes (0 Sunday to 6 Saturday)"},
      {rotation(1, 65535, 65535), nullptr},  // the sum wraps: due some day
      {rotation(9, 99, 0), nullptr},
      {dated(2, 2, 29), nullptr},
      {dated(3, 2, 30), "day 30 of month 2 never comes (1 to 29)"},
      {dated(4, 4, 31), "day 31 of month 4 never comes (1 to 30)"},
      {dated(2, 12, 31), nullptr},
      {dated(3, 1, 0), "day 0 of month 1 never comes (1 to 31)"},
      {dated(4, 13, 1), "month 13 never comes (1 to 12)"},
      {dated(2, 0, 1), "month 0 never comes (1 to 12)"},
      {dated(3, 65535, 65535), "month 65535 never comes (1 to 12)"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> reason = never_due_reason(c.record);
    EXPECT_EQ(reason.value_or("(fires)"), c.reason ? c.reason : "(fires)");
  }
  // Passed-over kinds have no date to miss, and are never due, not even on
  // the date they hold.
  EXPECT_FALSE(never_due_reason(dated(0, 13, 1)));
  EXPECT_FALSE(record_due(dated(0, 12, 25), make_date(2027, 12, 25)));
  EXPECT_FALSE(record_due(dated(9, 12, 25), make_date(2027, 12, 25)));
  EXPECT_TRUE(record_due(dated(2, 12, 25), make_date(2027, 12, 25)));
}

TEST(DueRules, EveryDateThatCanFireFiresInAFourYearSpan) {
  // never_due_reason agrees with the rules on every month/day pair.
  for (std::uint16_t month = 0; month <= 13; ++month) {
    for (std::uint16_t day = 0; day <= 32; ++day) {
      const ScheduleRecord r = dated(3, month, day);
      bool fired = false;
      for (CivilDate d = make_date(2027, 1, 1); d.year < 2031 && !fired; d = add_days(d, 1)) {
        fired = record_due(r, d);
      }
      EXPECT_EQ(fired, !never_due_reason(r)) << month << "/" << day;
    }
  }
}

}  // namespace
}  // namespace kelpday

namespace kelpday {
namespace {

// Where a DOS stamp is placed, with what the run knows of the day it was
// written by: the record as this side left it on a day, or changed since
// by another program, or no knowledge at all.
TEST(DueRules, DosStampsArePlacedByWhatTheRunKnows) {
  enum class Known { nothing, as_left, changed };
  struct Case {
    const char* what;
    std::uint16_t every, stamp;
    CivilDate planned, today, left_on;
    Known known;
    bool due;
  };
  const Case cases[] = {
      // Stamped by the DOS program on 2026-11-01 (340), every 99 days.
      {"kept since this side left it: due since 2027-02-08", 99, 340, make_date(2027, 12, 6),
       make_date(2027, 12, 6), make_date(2027, 1, 1), Known::as_left, true},
      {"nothing known: taken for 2027-10-31",
       99,
       340,
       make_date(2027, 12, 6),
       make_date(2027, 12, 6),
       {},
       Known::nothing,
       false},
      {"changed since: no older than the run's day", 99, 340, make_date(2027, 12, 6),
       make_date(2027, 12, 6), make_date(2027, 1, 1), Known::changed, false},
      // Stamped on 2027-01-04 (40) by the other program, every 3 days; the
      // day planned is a missed day before it.
      {"written after the missed day planned", 3, 40, make_date(2027, 1, 2), make_date(2027, 1, 5),
       make_date(2027, 1, 1), Known::changed, false},
      {"the same stamp on the day the run plans", 3, 40, make_date(2027, 1, 7),
       make_date(2027, 1, 7), make_date(2027, 1, 1), Known::changed, true},
      {"a missed day before it, nothing known but the run's day",
       3,
       40,
       make_date(2027, 1, 2),
       make_date(2027, 1, 5),
       {},
       Known::nothing,
       false},
      {"without the run's day it is a year overdue",
       3,
       40,
       make_date(2027, 1, 2),
       make_date(2027, 1, 2),
       {},
       Known::nothing,
       true},
      // This side stamped it on 2027-03-01 (96), then the clock went back
      // to 2027-02-01.
      {"a clock set back", 7, 96, make_date(2027, 2, 1), make_date(2027, 2, 1),
       make_date(2027, 3, 1), Known::as_left, false},
      {"a clock set back, changed since", 7, 96, make_date(2027, 2, 1), make_date(2027, 2, 1),
       make_date(2027, 3, 1), Known::changed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScheduleRecord r = rotation(1, c.every, c.stamp);
    ScheduleRecord other = r;
    other.next_index = 2;
    StampKnowledge known;
    if (c.known == Known::nothing) {
      known = stamp_knowledge(c.today, std::nullopt, {});
    } else {
      known = stamp_knowledge(c.today, c.left_on,
                              {record_digest(c.known == Known::as_left ? r : other)});
    }
    EXPECT_EQ(rotation_due(r, c.planned, &known), c.due);
    EXPECT_EQ(record_due(r, c.planned, &known), c.due);
  }
}

}  // namespace
}  // namespace kelpday
