#include "engine/day_stamp.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/due_rules.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// The DOS programs' formula, written out as they compute it.
std::uint16_t formula(const CivilDate& d) {
  const int years_since_1900 = d.year - 1900;
  return static_cast<std::uint16_t>(years_since_1900 - 90 + d.yday);
}

// The DOS programs' every-N-days rule, on their own stamp of today.
bool dos_rule_due(std::uint16_t stamp, std::uint16_t days, const CivilDate& today) {
  // Compares bare 16-bit numbers and knows nothing of years, so a stamp from late December stays
  // out of reach for most of the next year.
  return static_cast<std::uint16_t>(stamp + days) <= formula(today);
}

// A record of the one kind and mode whose last_run_or_month is read as a day stamp; tests change a
// field to get the other sorts.
ScheduleRecord every(std::uint16_t days, std::uint16_t stamp) {
  ScheduleRecord r;
  r.kind = 1;
  r.rotation_mode = 1;
  r.rotation_arg = days;
  r.last_run_or_month = stamp;
  return r;
}

TEST(DayStamp, BothFormsAcrossNewYears) {
  const struct {
    int y, m, d;
    std::uint16_t dos, count;
  } cases[] = {
      {1990, 1, 1, 0, 0},         {1990, 12, 31, 364, 364},   {1991, 1, 1, 1, 365},
      {1991, 12, 31, 365, 729},   {1992, 1, 1, 2, 730},       {1992, 12, 31, 367, 1095},
      {1993, 1, 1, 3, 1096},      {2026, 12, 20, 389, 13502}, {2026, 12, 25, 394, 13507},
      {2026, 12, 31, 400, 13513}, {2027, 1, 1, 37, 13514},    {2027, 1, 4, 40, 13517},
      {2028, 12, 31, 403, 14244}, {2029, 1, 1, 39, 14245},    {1989, 12, 31, 363, 65535},
      {1989, 1, 1, 65535, 65171},
  };
  for (const auto& c : cases) {
    const CivilDate date = make_date(c.y, c.m, c.d);
    const std::string what = iso_date(date);
    EXPECT_EQ(dos_day_stamp(date), c.dos) << what;
    EXPECT_EQ(dos_day_stamp(date), formula(date)) << what;
    EXPECT_EQ(stamp_in_form(date, StampForm::dos), c.dos) << what;
    EXPECT_EQ(stamp_in_form(date, StampForm::day_count), c.count) << what;
  }
}

TEST(DayStamp, FormOfAStoredStamp) {
  EXPECT_EQ(stamp_form(0), StampForm::dos);
  EXPECT_EQ(stamp_form(394), StampForm::dos);
  EXPECT_EQ(stamp_form(999), StampForm::dos);
  EXPECT_EQ(stamp_form(1000), StampForm::day_count);
  EXPECT_EQ(stamp_form(13507), StampForm::day_count);
  EXPECT_STREQ(stamp_form_name(StampForm::dos), "dos");
  EXPECT_STREQ(stamp_form_name(StampForm::day_count), "day-count");
  // The DOS programs reach kFirstDayCount only on 31 December 2626.
  EXPECT_LT(dos_day_stamp(make_date(2626, 12, 30)), kFirstDayCount);
  // 2626 - 1990 is 636, and 31 December is day 364 of a common year: 1000 together.
  EXPECT_EQ(dos_day_stamp(make_date(2626, 12, 31)), kFirstDayCount);
}

TEST(DayStamp, DateAStampStandsFor) {
  const struct {
    std::uint16_t stamp;
    CivilDate today, date;
  } cases[] = {
      {389, make_date(2026, 12, 21), make_date(2026, 12, 20)},
      {389, make_date(2027, 1, 5), make_date(2026, 12, 20)},
      {389, make_date(2027, 12, 18), make_date(2026, 12, 20)},
      {389, make_date(2027, 12, 19), make_date(2027, 12, 19)},  // 38 + 351: recurs a year on
      {37, make_date(2027, 1, 1), make_date(2027, 1, 1)},
      {400, make_date(2027, 2, 1), make_date(2026, 12, 31)},
      {364, make_date(1991, 1, 1), make_date(1990, 12, 31)},
      {1, make_date(1991, 6, 1), make_date(1991, 1, 1)},
      {365, make_date(1992, 1, 1), make_date(1991, 12, 31)},
      {367, make_date(1993, 1, 5), make_date(1992, 12, 31)},
      {5, make_date(2026, 12, 25), make_date(1995, 1, 1)},
      {0, make_date(2026, 12, 25), make_date(1990, 1, 1)},
      // No date up to today has it: read as a day count, as in 1990.
      {100, make_date(1990, 4, 10), make_date(1990, 4, 11)},
      {500, make_date(2026, 12, 25), make_date(1991, 5, 16)},
      {401, make_date(2027, 2, 1), make_date(1991, 2, 6)},
      {13507, make_date(2027, 6, 1), make_date(2026, 12, 25)},
      {13507, make_date(2026, 1, 1), make_date(2026, 12, 25)},
      {1000, make_date(2026, 12, 25), make_date(1992, 9, 27)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iso_date(stamp_date(c.stamp, c.today)), iso_date(c.date))
        << c.stamp << " on " << iso_date(c.today);
  }
}

TEST(DayStamp, EveryDateComesBackFromItsStamp) {
  // Over several new years, in both forms, read back up to 363 days later.
  for (CivilDate d = make_date(2025, 11, 1); d.year < 2029; d = add_days(d, 1)) {
    // 363 is the longest wait that works for every date: 20 December 2026 and 19 December 2027,
    // 364 days apart, both have the stamp 389.
    for (long later : {0L, 1L, 7L, 99L, 363L}) {
      const CivilDate today = add_days(d, later);
      EXPECT_EQ(iso_date(stamp_date(dos_day_stamp(d), today)), iso_date(d))
          << "DOS " << iso_date(d) << " on " << iso_date(today);
      EXPECT_EQ(iso_date(stamp_date(day_stamp(d), today)), iso_date(d))
          << "day count " << iso_date(d) << " on " << iso_date(today);
      EXPECT_EQ(days_since_stamp(dos_day_stamp(d), today), later) << iso_date(d);
    }
  }
}

// Follows one record over a new year: stamped 389, due from 27 December, stamped again as 396, due
// from 3 January 2027. The DOS rule would want 403 on that day, but its own stamp of today is 39.
TEST(DayStamp, DosStampedRecordsRotateOnRealDays) {
  // Stamped by the DOS program on 20 December 2026 (389), every 7 days.
  const ScheduleRecord dos = every(7, 389);
  EXPECT_FALSE(rotation_due(dos, make_date(2026, 12, 21)));
  EXPECT_FALSE(rotation_due(dos, make_date(2026, 12, 26)));
  EXPECT_TRUE(rotation_due(dos, make_date(2026, 12, 27)));
  EXPECT_TRUE(rotation_due(dos, make_date(2027, 1, 10)));
  // Rotated here on 27 December: a DOS stamp back (396), due a week later,
  // in the new year, where the DOS program's own stamps fell back.
  const ScheduleRecord after = stamp_rotation(dos, make_date(2026, 12, 27));
  EXPECT_EQ(after.last_run_or_month, 396);
  EXPECT_FALSE(rotation_due(after, make_date(2027, 1, 2)));
  EXPECT_TRUE(rotation_due(after, make_date(2027, 1, 3)));
  EXPECT_FALSE(dos_rule_due(396, 7, make_date(2027, 1, 3)));
  // The DOS program's fall-back: 389 + 7 is not reached again until
  // 359 days into 2027.
  EXPECT_FALSE(dos_rule_due(389, 7, make_date(2027, 12, 25)));
  // 26 December 2027 is day 359, and 37 + 359 is the 396 that was waited for.
  EXPECT_TRUE(dos_rule_due(389, 7, make_date(2027, 12, 26)));
}

TEST(DayStamp, WithinAYearBothSidesAgree) {
  // A record stamped here in the DOS form is due on the DOS side on the
  // same day as here, as long as the year does not change.
  for (CivilDate d = make_date(2026, 1, 1); d.year == 2026; d = add_days(d, 5)) {
    for (std::uint16_t n : {1, 7, 30, 99}) {
      // The 200 held before is below kFirstDayCount, so the record is in the DOS form and must get
      // a DOS stamp back whatever the date.
      const ScheduleRecord r = stamp_rotation(every(n, 200), d);
      // Stops the test at once, since the comparisons below mean nothing if the stamp is not the
      // one the DOS side would have written.
      ASSERT_EQ(r.last_run_or_month, formula(d));
      // Runs up to and including day N, so that both the last day not due and the first day due
      // are looked at.
      for (long later = 0; later <= n; ++later) {
        const CivilDate today = add_days(d, later);
        // Past the new year the DOS stamp of today falls back and the two sides rightly differ.
        if (today.year != d.year) break;
        EXPECT_EQ(rotation_due(r, today), dos_rule_due(r.last_run_or_month, n, today))
            << iso_date(d) << " + " << later << ", N " << n;
        EXPECT_EQ(rotation_due(r, today), later >= n) << iso_date(d) << " + " << later;
      }
    }
  }
}

TEST(DayStamp, WriteBackKeepsTheRecordsForm) {
  const CivilDate christmas = make_date(2026, 12, 25);
  const struct {
    std::uint16_t stamp;
    StampForm schedule;
    std::uint16_t written;
  } cases[] = {
      {389, StampForm::day_count, 394}, {389, StampForm::dos, 394},
      {13000, StampForm::dos, 13507},   {13000, StampForm::day_count, 13507},
      {0, StampForm::dos, 394},         {0, StampForm::day_count, 13507},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stamp_rotation(every(7, c.stamp), christmas, c.schedule).last_run_or_month, c.written)
        << c.stamp;
  }
}

// Each record that must be passed over holds a stamp that would turn the answer if it were
// counted. The 389 and 12 of the weekday and dated records would make a day-count schedule DOS,
// and the 13000 of the deleted and every-run ones would make an otherwise empty schedule
// day-count.
TEST(DayStamp, FormOfASchedule) {
  ScheduleRecord weekday = every(3, 389);
  weekday.rotation_mode = 2;
  ScheduleRecord dated = every(0, 12);
  dated.kind = 3;
  ScheduleRecord deleted = every(7, 13000);
  deleted.kind = 0;
  ScheduleRecord each_run = every(7, 13000);
  each_run.rotation_mode = 0;
  const struct {
    const char* what;
    std::vector<ScheduleRecord> records;
    StampForm form;
  } cases[] = {
      {"empty", {}, StampForm::dos},
      {"never rotated", {every(7, 0), every(3, 0)}, StampForm::dos},
      {"day counts only", {every(7, 0), every(3, 13500)}, StampForm::day_count},
      {"a DOS stamp among day counts", {every(3, 13500), every(7, 389)}, StampForm::dos},
      {"DOS stamps only", {every(7, 389), every(7, 0)}, StampForm::dos},
      {"other records tell nothing", {weekday, dated, every(7, 13500)}, StampForm::day_count},
      {"nor deleted or every-run ones", {deleted, each_run}, StampForm::dos},
  };
  for (const auto& c : cases) EXPECT_EQ(schedule_stamp_form(c.records), c.form) << c.what;
  EXPECT_EQ(write_back_form(0, StampForm::day_count), StampForm::day_count);
  EXPECT_EQ(write_back_form(0, StampForm::dos), StampForm::dos);
  // A small stamp keeps the DOS form even in a day-count schedule, and the next line is the
  // reverse.
  EXPECT_EQ(write_back_form(5, StampForm::day_count), StampForm::dos);
  EXPECT_EQ(write_back_form(5000, StampForm::dos), StampForm::day_count);
}

// Past what a form holds, a stamp written reads back as another date.
TEST(DayStamp, WhatEachFormHolds) {
  struct Case {
    CivilDate date;
    bool dos, day_count;
  };
  const Case cases[] = {
      {make_date(2026, 12, 25), true, true},   {make_date(2169, 6, 6), true, true},
      {make_date(2169, 6, 7), true, false},    {make_date(2626, 12, 30), true, false},
      {make_date(2626, 12, 31), false, false}, {make_date(9999, 12, 31), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(form_holds(StampForm::dos, c.date), c.dos) << iso_date(c.date);
    EXPECT_EQ(form_holds(StampForm::day_count, c.date), c.day_count) << iso_date(c.date);
    for (const StampForm form : {StampForm::dos, StampForm::day_count}) {
      if (!form_holds(form, c.date)) continue;
      EXPECT_EQ(day_number(stamp_date(stamp_in_form(c.date, form), c.date)), day_number(c.date))
          << iso_date(c.date);
    }
  }
  // The wrong date that a DOS stamp of 9999 would be read as.
  const CivilDate late = make_date(9999, 11, 30);
  EXPECT_NE(day_number(stamp_date(stamp_in_form(late, StampForm::dos), late)), day_number(late));
}

}  // namespace
}  // namespace kelpday
