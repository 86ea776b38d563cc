// The due rules of the schedule: whether a record is due on a date, the
// stamp a rotation leaves in it, and whether a record can ever be due.
//
// The rules are functions of the record and the date alone. They look at
// these fields only:
//   rotation_mode 1   a day count (day_stamp.h) in last_run_or_month: due
//                     when last_run_or_month + rotation_arg <= the date's
//                     day_stamp, as 16-bit unsigned numbers (the sum wraps);
//                     a DOS stamp: due when at least rotation_arg days have
//                     passed since the date it stands for (placed with what
//                     the run knows, day_stamp.h), never when that date is
//                     after the date planned;
//   rotation_mode 2   due when the date's weekday (0 Sunday) is rotation_arg;
//   any other mode    due on every run;
//   dated kinds       due when the date's month is last_run_or_month and its
//                     day of the month is day (no year).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/never_due.h"
#include "common/record.h"
#include "engine/day_stamp.h"
#include "platform/clock.h"

namespace kelpday {

// `known`: what the run knows of when DOS stamps were written; none, they
// are placed by `date`.
bool rotation_due(const ScheduleRecord& record, const CivilDate& date,
                  const StampKnowledge* known = nullptr);
bool date_due(const ScheduleRecord& record, const CivilDate& date);
// By kind: 1 rotation_due; 2, 3, 4 date_due; any other kind never.
bool record_due(const ScheduleRecord& record, const CivilDate& date,
                const StampKnowledge* known = nullptr);
// The same, with the date's day_stamp worked out by the caller once for
// many records.
bool record_due(const ScheduleRecord& record, const CivilDate& date, std::uint16_t stamp,
                const StampKnowledge* known = nullptr);

// The record after a rotation on the date: mode 1 takes the date's stamp as
// last_run_or_month, in the form the record holds (`schedule_form` for a
// record holding 0, day_stamp.h); other modes are returned unchanged.
ScheduleRecord stamp_rotation(ScheduleRecord record, const CivilDate& date,
                              StampForm schedule_form = StampForm::dos);

}  // namespace kelpday
