// The planner of a schedule run: which records are due on a date and what
// each one does, as a pure function of the directories, the records and the
// date.
//
//   kind 1 rotate          alternative next_index (data_path + source_name +
//                          ".C"/".B" + n) copied onto display_path +
//                          display_name + ".CLR"/".BBS"; next_index advances
//                          (back to 0 above 2 or above file_count - 1), the
//                          record is stamped and written back
//   kind 2 move online     prepared ".CLR"/".BBS" moved onto the display files
//   kind 3 copy online     prepared ".CLR"/".BBS" copied onto the display files
//   kind 4 delete offline  the display files deleted
//   any other kind         passed over
// With bbs_only nonzero (any nonzero value) only the ".BBS" variant is
// handled, else ".CLR" first. File names are plain concatenations of a
// directory, a base name without its trailing blanks and an extension. A
// name that could reach outside its directory (common/base_name.h) makes
// the record a failure of the plan, and no file is named.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/config.h"
#include "common/record.h"
#include "engine/day_stamp.h"
#include "platform/clock.h"
#include "steps/plan.h"

namespace kelpday {

// The plan of one record on a date; nullopt when it is not due (or of a
// kind that the run passes over). A rotation that holds no stamp yet is
// stamped in `schedule_form`, the form of its schedule (day_stamp.h).
std::optional<RecordPlan> plan_record(const RunSettings& settings, std::uint64_t index,
                                      const ScheduleRecord& record, const CivilDate& date,
                                      StampForm schedule_form = StampForm::dos);

// The plan of a run over the records on a date.
RunPlan plan_run(const RunSettings& settings, std::span<const ScheduleRecord> records,
                 const CivilDate& date);
// The same for records that are a part of their schedule, whose form
// (schedule_stamp_form of the whole schedule) the caller gives.
RunPlan plan_run(const RunSettings& settings, std::span<const ScheduleRecord> records,
                 const CivilDate& date, StampForm schedule_form);

// A base name without its trailing blanks.
std::string trimmed_name(const NameField& field);

// next_index after a rotation of a record with that file_count.
std::uint16_t next_alternative(std::uint16_t next_index, std::uint16_t file_count);

}  // namespace kelpday
