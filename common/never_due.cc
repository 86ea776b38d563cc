#include "common/never_due.h"

namespace kelpday {

std::optional<std::string> never_due_reason(const ScheduleRecord& r) {
  if (r.kind == 1) {
    if (r.rotation_mode == 2 && r.rotation_arg > 6) {
      return "weekday " + std::to_string(r.rotation_arg) + " never comes (0 Sunday to 6 Saturday)";
    }
    return std::nullopt;
  }
  if (r.kind < 2 || r.kind > 4) return std::nullopt;
  const unsigned month = r.last_run_or_month;
  if (month < 1 || month > 12) {
    return "month " + std::to_string(month) + " never comes (1 to 12)";
  }
  // The days of each month in a leap year, which has every day that any
  // year has.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int days = kDays[month - 1];
  if (r.day < 1 || r.day > days) {
    return "day " + std::to_string(r.day) + " of month " + std::to_string(month) +
           " never comes (1 to " + std::to_string(days) + ")";
  }
  return std::nullopt;
}

}  // namespace kelpday
