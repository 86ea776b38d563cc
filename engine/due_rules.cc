#include "engine/due_rules.h"

#include <cstdint>

#include "engine/calendar.h"

namespace kelpday {

namespace {

bool rotation_due_on(const ScheduleRecord& r, const CivilDate& date, std::uint16_t today) {
  if (r.rotation_mode == 1) {
    const auto next = static_cast<std::uint16_t>(r.last_run_or_month + r.rotation_arg);
    return next <= today;
  }
  if (r.rotation_mode == 2) return date.weekday == r.rotation_arg;
  return true;
}

}  // namespace

bool rotation_due(const ScheduleRecord& r, const CivilDate& date) {
  return rotation_due_on(r, date, r.rotation_mode == 1 ? day_stamp(date) : 0);
}

bool date_due(const ScheduleRecord& r, const CivilDate& date) {
  return r.last_run_or_month == date.month && r.day == date.day;
}

bool record_due(const ScheduleRecord& r, const CivilDate& date) {
  return record_due(r, date, r.kind == 1 && r.rotation_mode == 1 ? day_stamp(date) : 0);
}

bool record_due(const ScheduleRecord& r, const CivilDate& date, std::uint16_t stamp) {
  switch (r.kind) {
    case 1:
      return rotation_due_on(r, date, stamp);
    case 2:
    case 3:
    case 4:
      return date_due(r, date);
    default:
      return false;
  }
}

ScheduleRecord stamp_rotation(ScheduleRecord r, const CivilDate& date) {
  if (r.rotation_mode == 1) r.last_run_or_month = day_stamp(date);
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
