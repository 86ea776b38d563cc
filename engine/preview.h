// The preview of a display file: which file's content the display file will
// hold after the daily runs from a first day up to a date, foreseen on the
// same model of the files as the agenda and catch-up (simulated_files.h,
// day_runs.h), so rotations, moves, copies and deletes of every record, and
// prepared files that a move takes away, all count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/planner.h"
#include "steps/file_probe.h"

namespace kelpday {

struct DisplayPreview {
  std::string problem;  // not empty: the name cannot be resolved
  bool named = false;   // a record of the schedule names the file
  bool exists = false;  // the file is there after the runs
  std::string content;  // exists: the DOS name of the file whose
                        // present content it will hold
  // The last step of the runs that put the file in place or deleted it.
  std::optional<std::uint64_t> record;
  std::string record_name;      // its display name
  std::string action;           // "rotate", "move", "copy", "delete", or
                                // "move away" (a move whose source it is)
  std::optional<CivilDate> on;  // the day of that run
};

// The display file `target` (a DOS name) after `days` daily runs from
// `first` (0 days: as it is now).
DisplayPreview preview_display_file(const RunSettings& settings,
                                    std::vector<ScheduleRecord> records, const std::string& target,
                                    const CivilDate& first, long days, FileProbe& probe);

}  // namespace kelpday
