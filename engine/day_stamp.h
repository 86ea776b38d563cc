// The day stamp of an every-N-days rotation in its two stored forms, and
// the date a stored stamp stands for.
//
//   day count  days since 1 January 1990 (calendar.h day_stamp): 13507 on
//              25 December 2026. What this port stored from the start.
//   DOS        (years since 1900 - 90) + day of the year (0 for 1 January),
//              16-bit: what KELPDAY 2.20 for DOS stores, 394 on
//              25 December 2026. It falls back at each new year (364 on
//              31 December 1990, 1 on 1 January 1991).
//
// Both give 0 on 1 January 1990 and agree for every date of 1990. A stored
// stamp below kFirstDayCount (a day count that low is a date before 1993,
// earlier than any rotation this port made) is in the DOS form; the DOS
// programs store nothing that large before 31 December 2626.
//
// A DOS stamp stands for the latest date not after the day it was written
// by that has it (it recurs about once a year, so this holds for stamps
// less than a year old then; the forms allow intervals up to 99 days). A
// run knows more than the day it plans (StampKnowledge): a record as this
// side last left it was stamped by the day it left it; any other stamp by
// the run's own date at the latest. So a stamp of a date after the day
// planned (a day a catch-up makes up, a clock set back) is a rotation that
// has already happened, and a stamp a record has kept since this side last
// saw it is placed before that day, however old. Without that knowledge
// the stamp is placed by the day planned. A stamp below kFirstDayCount that
// no date from 1990 up to that day has is read as a day count, as in 1990.
//
// A rotation here writes the stamp back in the form the record holds, so a
// record the DOS programs rotate keeps being rotated by them. A record that
// holds 0 (never rotated) takes the schedule's form: day counts when the
// schedule's every-N-days records hold day counts and no DOS stamp, else
// the DOS form, which both sides read (a schedule made by the DOS programs
// holds nothing but DOS stamps and zeros).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/record.h"
#include "platform/clock.h"

namespace kelpday {

enum class StampForm { day_count, dos };

inline constexpr std::uint16_t kFirstDayCount = 1000;

// The DOS programs' stamp of a date, from their formula (wraps below 1990).
std::uint16_t dos_day_stamp(const CivilDate& date);

// The form of a stored stamp: DOS below kFirstDayCount (0 included).
StampForm stamp_form(std::uint16_t stamp);
// "dos" or "day-count", as export writes it.
const char* stamp_form_name(StampForm form);

// The stamp of a date in a form.
std::uint16_t stamp_in_form(const CivilDate& date, StampForm form);

// The date a stored stamp stands for, written on `written_by` at the latest.
CivilDate stamp_date(std::uint16_t stamp, const CivilDate& written_by);

// What a run knows of the day each record's stamp was written by.
struct StampKnowledge {
  CivilDate today;                   // the run's own date
  std::optional<CivilDate> left_on;  // the day this side last left the records
  std::vector<std::uint32_t> left;   // their digests as it left them, sorted
  // The latest day the record's stamp can have been written.
  CivilDate written_by(const ScheduleRecord& record) const;
};
// From the digests of the left line (common/left_records.h), when there is
// one, and else the date of the last run, when there is one.
StampKnowledge stamp_knowledge(const CivilDate& today, const std::optional<CivilDate>& left_on,
                               std::vector<std::uint32_t> left_digests);

// Whether a stamp of the form stands for `date` when read back: a DOS stamp
// below kFirstDayCount, a day count up to 65535 (2169-06-06). Beyond, a
// stamp written reads back as another date (a DOS stamp of 9999 as a day
// count of 2012), so a stamp read on such a date cannot be dated.
bool form_holds(StampForm form, const CivilDate& date);

// Whole days from the date a stored stamp stands for to `date`, the stamp
// written by `written_by`; negative for a stamp of a later date.
long days_since_stamp(std::uint16_t stamp, const CivilDate& date, const CivilDate& written_by);
inline long days_since_stamp(std::uint16_t stamp, const CivilDate& today) {
  return days_since_stamp(stamp, today, today);
}

// The form a rotation writes into records that hold 0, for a schedule.
StampForm schedule_stamp_form(std::span<const ScheduleRecord> records);

// The form a rotation writes into a record that holds `stamp`: its own,
// the schedule's for 0.
StampForm write_back_form(std::uint16_t stamp, StampForm schedule_form);

}  // namespace kelpday
