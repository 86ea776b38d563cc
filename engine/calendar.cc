#include "engine/calendar.h"

namespace kelpday {
namespace {

// Rounds towards minus infinity, where C++ division rounds towards zero: -1 over 4 gives -1, not
// 0. This keeps counts right before year 1; b must be positive.
long floor_div(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Days from 1 January of year 1 to 1 January of the year.
long days_before_year(long year) {
  const long y = year - 1;
  return y * 365 + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400);
}

}  // namespace

std::uint16_t day_stamp(const CivilDate& date) {
  const long days = days_before_year(date.year) - days_before_year(1990) + date.yday;
  // Conversion to an unsigned type is modulo 65536, also for dates before 1990.
  return static_cast<std::uint16_t>(days);
}

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

bool is_valid_date(int year, int month, int day) {
  return day >= 1 && day <= days_in_month(year, month);
}

const char* weekday_name(int weekday) {
  static constexpr const char* kNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
  return weekday >= 0 && weekday < 7 ? kNames[weekday] : nullptr;
}

}  // namespace kelpday
