#include "engine/due_rules.h"

#include <cstdint>

#include "steps/calendar.h"

namespace kelpday {

namespace {

// `today` is the day count of `date`, made once by a caller that asks for
// many records.
bool rotation_due_on(const ScheduleRecord& r, const CivilDate& date, std::uint16_t today,
                     const StampKnowledge* known) {
  if (r.rotation_mode == 1 && stamp_form(r.last_run_or_month) == StampForm::dos) {
    const CivilDate written_by = known != nullptr ? known->written_by(r) : date;
    return days_since_stamp(r.last_run_or_month, date, written_by) >= r.rotation_arg;
  }
  if (r.rotation_mode == 1) {
    const auto next = static_cast<std::uint16_t>(r.last_run_or_month + r.rotation_arg);
    return next <= today;
  }
  if (r.rotation_mode == 2) return date.weekday == r.rotation_arg;
  return true;
}

}  // namespace

bool rotation_due(const ScheduleRecord& r, const CivilDate& date, const StampKnowledge* known) {
  return rotation_due_on(r, date, r.rotation_mode == 1 ? day_stamp(date) : 0, known);
}

bool date_due(const ScheduleRecord& r, const CivilDate& date) {
  return r.last_run_or_month == date.month && r.day == date.day;
}

bool record_due(const ScheduleRecord& r, const CivilDate& date, const StampKnowledge* known) {
  return record_due(r, date, r.kind == 1 && r.rotation_mode == 1 ? day_stamp(date) : 0, known);
}

bool record_due(const ScheduleRecord& r, const CivilDate& date, std::uint16_t stamp,
                const StampKnowledge* known) {
  switch (r.kind) {
    case 1:
      return rotation_due_on(r, date, stamp, known);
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

}  // namespace kelpday
