// The due rules of the schedule: whether the record in current_record is due
// today, and the stamp a rotation leaves in it.
//
// Each rule reads the clock anew, so a run that passes midnight tests its
// later records against the new day. The rules look at these fields alone:
//   rotation_mode 1   due when last_run_or_month + rotation_arg <= today's
//                     day_stamp, as 16-bit unsigned numbers (the sum wraps);
//   rotation_mode 2   due when today's weekday (0 Sunday) is rotation_arg;
//   any other mode    due on every run;
//   dated kinds       due when today's month is last_run_or_month and today's
//                     day of the month is day (no year).
#pragma once

#include "platform/clock.h"

namespace kelpday {

bool rotation_due(const Clock& clock);
// Mode 1 only: last_run_or_month = today's day_stamp. Does not write the record.
void stamp_rotation(const Clock& clock);
bool date_due(const Clock& clock);

}  // namespace kelpday
