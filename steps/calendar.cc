#include "steps/calendar.h"

#include <cstdio>

namespace kelpday {
namespace {

long floor_div(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Days from 1 January of year 1 to 1 January of the year.
long days_before_year(long year) {
  const long y = year - 1;
  return y * 365 + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400);
}

}  // namespace

long day_number(const CivilDate& date) {
  return days_before_year(date.year) - days_before_year(1990) + date.yday;
}

std::uint16_t day_stamp(const CivilDate& date) {
  // Conversion to an unsigned type is modulo 65536, also for dates before 1990.
  return static_cast<std::uint16_t>(day_number(date));
}

CivilDate date_of_day_number(long days) {
  // Days from 1 March of year 0, then eras of 400 years (after H. Hinnant).
  const long z = days + days_before_year(1990) + 306;
  const long era = floor_div(z, 146097);
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return make_date(year, month, day);
}

CivilDate add_days(const CivilDate& date, long days) {
  return date_of_day_number(day_number(date) + days);
}

std::string iso_date(const CivilDate& date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
  return buf;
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

std::optional<CivilDate> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  int part = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) {
      ++part;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    parts[part] = parts[part] * 10 + (text[i] - '0');
  }
  if (parts[0] < 1 || !is_valid_date(parts[0], parts[1], parts[2])) return std::nullopt;
  return make_date(parts[0], parts[1], parts[2]);
}

}  // namespace kelpday
