#include "engine/due_rules.h"

#include <cstdint>

#include "engine/calendar.h"

namespace kelpday {

bool rotation_due(const ScheduleRecord& r, const CivilDate& date) {
  if (r.rotation_mode == 1 && stamp_form(r.last_run_or_month) == StampForm::dos) {
    return days_since_stamp(r.last_run_or_month, date) >= r.rotation_arg;
  }
  if (r.rotation_mode == 1) {
    const std::uint16_t today = day_stamp(date);
    const auto next = static_cast<std::uint16_t>(r.last_run_or_month + r.rotation_arg);
    return next <= today;
  }
  if (r.rotation_mode == 2) return date.weekday == r.rotation_arg;
  return true;
}

bool date_due(const ScheduleRecord& r, const CivilDate& date) {
  return r.last_run_or_month == date.month && r.day == date.day;
}

bool record_due(const ScheduleRecord& r, const CivilDate& date) {
  switch (r.kind) {
    case 1:
      return rotation_due(r, date);
    case 2:
    case 3:
    case 4:
      return date_due(r, date);
    default:
      return false;
  }
}

ScheduleRecord stamp_rotation(ScheduleRecord r, const CivilDate& date, StampForm schedule_form) {
  if (r.rotation_mode == 1) {
    r.last_run_or_month = stamp_in_form(date, write_back_form(r.last_run_or_month, schedule_form));
  }
  return r;
}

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
  // A leap year has every day that any year has.
  const int days = days_in_month(2000, static_cast<int>(month));
  if (r.day < 1 || r.day > days) {
    return "day " + std::to_string(r.day) + " of month " + std::to_string(month) +
           " never comes (1 to " + std::to_string(days) + ")";
  }
  return std::nullopt;
}

bool can_ever_fire(const ScheduleRecord& r) {
  return r.kind >= 1 && r.kind <= 4 && !never_due_reason(r);
}

}  // namespace kelpday
