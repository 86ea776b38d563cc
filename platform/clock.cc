/*
 * Works out a date's weekday and day of the year by integer arithmetic, and passes the host's
 * local date through the same make_date.
 */
#include "platform/clock.h"

#include <ctime>

namespace kelpday {
namespace {

// Days from 1970-01-01 to the date (proleptic Gregorian), after H. Hinnant.
long days_from_civil(int y, int m, int d) {
  // Years are counted from March, so that a leap day comes last; January and February belong to
  // the year before.
  y -= m <= 2 ? 1 : 0;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

CivilDate make_date(int year, int month, int day) {
  static constexpr int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  CivilDate d;
  d.year = year;
  d.month = month;
  d.day = day;
  // Negative before 1970, hence the 7 added to the remainder: -1 gives (-1 + 7 + 4) % 7 = 3, a
  // Wednesday.
  const long days = days_from_civil(year, month, day);
  // 1970-01-01 was a Thursday (4).
  d.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);
  const int m = month >= 1 && month <= 12 ? month : 1;
  // For 1 March 2000: 59 + 1 + 1 - 1 = 60.
  d.yday = kDaysBefore[m - 1] + (m > 2 && is_leap_year(year) ? 1 : 0) + day - 1;
  return d;
}

CivilDate SystemClock::today() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return make_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace kelpday
