#include "engine/due_rules.h"

#include <cstdint>

#include "common/record.h"
#include "engine/calendar.h"

namespace kelpday {

bool rotation_due(const Clock& clock) {
  const ScheduleRecord& r = current_record;
  if (r.rotation_mode == 1) {
    const std::uint16_t today = day_stamp(clock.today());
    const auto next = static_cast<std::uint16_t>(r.last_run_or_month + r.rotation_arg);
    return next <= today;
  }
  if (r.rotation_mode == 2) return clock.today().weekday == r.rotation_arg;
  return true;
}

void stamp_rotation(const Clock& clock) {
  if (current_record.rotation_mode == 1) current_record.last_run_or_month = day_stamp(clock.today());
}

bool date_due(const Clock& clock) {
  const CivilDate today = clock.today();
  return current_record.last_run_or_month == today.month && current_record.day == today.day;
}

}  // namespace kelpday
