// Calendar values of the schedule: the day stamp that every-N-days rotations
// store, checks of calendar dates, and counting days from one date to
// another (for runs over a span of days).
//
// day_stamp counts days: 0 on 1 January 1990, one more each day, kept in 16
// bits (it wraps past 65535). For every date of 1990 it equals the stamp of
// the DOS programs (the day of the year); unlike theirs it keeps growing
// across 31 December, so every-N-days rotations go on in the new year.
// It is the day-count form of a stored stamp; day_stamp.h reads both forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kelpday {

std::uint16_t day_stamp(const CivilDate& date);

// Days in a month of a year (proleptic Gregorian); 0 for a month outside 1-12.
int days_in_month(int year, int month);
bool is_valid_date(int year, int month, int day);

// "Sunday" ... "Saturday"; nullptr for a value outside 0-6.
const char* weekday_name(int weekday);

// Days from 1 January 1990 to the date: day_stamp without the 16-bit wrap,
// negative before 1990.
long day_number(const CivilDate& date);
// The date of a day number (the inverse of day_number).
CivilDate date_of_day_number(long days);
// The date `days` days after (before, when negative) a date.
CivilDate add_days(const CivilDate& date, long days);

// "YYYY-MM-DD".
std::string iso_date(const CivilDate& date);
// A real date (year 1 on) written as YYYY-MM-DD; nullopt for anything else.
std::optional<CivilDate> parse_iso_date(std::string_view text);

}  // namespace kelpday
