#include "engine/day_stamp.h"

#include <algorithm>

#include "common/left_records.h"

#include "steps/calendar.h"

namespace kelpday {
namespace {

int days_in_year(int year) { return is_leap_year(year) ? 366 : 365; }

bool every_n_days(const ScheduleRecord& r) { return r.kind == 1 && r.rotation_mode == 1; }

}  // namespace

std::uint16_t dos_day_stamp(const CivilDate& date) {
  return static_cast<std::uint16_t>(date.year - 1900 - 90 + date.yday);
}

StampForm stamp_form(std::uint16_t stamp) {
  return stamp < kFirstDayCount ? StampForm::dos : StampForm::day_count;
}

const char* stamp_form_name(StampForm form) { return form == StampForm::dos ? "dos" : "day-count"; }

std::uint16_t stamp_in_form(const CivilDate& date, StampForm form) {
  return form == StampForm::dos ? dos_day_stamp(date) : day_stamp(date);
}

CivilDate stamp_date(std::uint16_t stamp, const CivilDate& written_by) {
  if (stamp_form(stamp) == StampForm::dos) {
    // In year Y the stamp is day (stamp - (Y - 1990)) of the year: going back
    // a year moves that day one later, so the first few years back decide.
    for (int year = std::min(written_by.year, 1990 + stamp); year >= 1990; --year) {
      const int yday = stamp - (year - 1990);
      if (yday >= days_in_year(year)) break;
      if (year == written_by.year && yday > written_by.yday) continue;
      return add_days(make_date(year, 1, 1), yday);
    }
  }
  return date_of_day_number(stamp);
}

bool form_holds(StampForm form, const CivilDate& date) {
  if (form == StampForm::dos) return date.year - 1990 + date.yday < kFirstDayCount;
  return day_number(date) - day_number(make_date(1990, 1, 1)) <= 0xFFFF;
}

long days_since_stamp(std::uint16_t stamp, const CivilDate& date, const CivilDate& written_by) {
  return day_number(date) - day_number(stamp_date(stamp, written_by));
}

CivilDate StampKnowledge::written_by(const ScheduleRecord& record) const {
  if (!left_on) return today;
  if (std::binary_search(left.begin(), left.end(), record_digest(record))) return *left_on;
  return day_number(*left_on) > day_number(today) ? *left_on : today;
}

StampKnowledge stamp_knowledge(const CivilDate& today, const std::optional<CivilDate>& left_on,
                               std::vector<std::uint32_t> left_digests) {
  StampKnowledge known;
  known.today = today;
  known.left_on = left_on;
  std::sort(left_digests.begin(), left_digests.end());
  known.left = std::move(left_digests);
  return known;
}

StampForm schedule_stamp_form(std::span<const ScheduleRecord> records) {
  bool day_counts = false;
  for (const ScheduleRecord& r : records) {
    // A zero tells no form, so it must not count as a DOS stamp here.
    if (!every_n_days(r) || r.last_run_or_month == 0) continue;
    if (stamp_form(r.last_run_or_month) == StampForm::dos) return StampForm::dos;
    day_counts = true;
  }
  return day_counts ? StampForm::day_count : StampForm::dos;
}

StampForm write_back_form(std::uint16_t stamp, StampForm schedule_form) {
  return stamp == 0 ? schedule_form : stamp_form(stamp);
}

}  // namespace kelpday
