// The due rules of the schedule: whether a record is due on a date, the
// stamp a rotation leaves in it, and whether a record can ever be due.
//
// The rules are functions of the record and the date alone. They look at
// these fields only:
//   rotation_mode 1   due when last_run_or_month + rotation_arg <= the date's
//                     day_stamp, as 16-bit unsigned numbers (the sum wraps);
//   rotation_mode 2   due when the date's weekday (0 Sunday) is rotation_arg;
//   any other mode    due on every run;
//   dated kinds       due when the date's month is last_run_or_month and its
//                     day of the month is day (no year).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/record.h"
#include "platform/clock.h"

namespace kelpday {

bool rotation_due(const ScheduleRecord& record, const CivilDate& date);
bool date_due(const ScheduleRecord& record, const CivilDate& date);
// By kind: 1 rotation_due; 2, 3, 4 date_due; any other kind never.
bool record_due(const ScheduleRecord& record, const CivilDate& date);
// The same, with the date's day_stamp worked out by the caller once for
// many records.
bool record_due(const ScheduleRecord& record, const CivilDate& date, std::uint16_t stamp);

// The record after a rotation on the date: mode 1 takes the date's
// day_stamp as last_run_or_month; other modes are returned unchanged.
ScheduleRecord stamp_rotation(ScheduleRecord record, const CivilDate& date);

// Why a record of kind 1 to 4 can never be due (a weekday above 6, a month
// outside 1-12, a day that its month never has); nullopt when some date
// makes it due, and for the kinds that the run passes over. 29 February
// comes every four years.
std::optional<std::string> never_due_reason(const ScheduleRecord& record);
// Kinds 1 to 4 that some date makes due.
bool can_ever_fire(const ScheduleRecord& record);

}  // namespace kelpday
