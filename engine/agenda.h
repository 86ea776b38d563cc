// The agenda: what daily runs will do from a date on, foreseen without
// changing a file.
//
// One run a day is made on a model of the files (simulated_files.h), from
// the schedule as it is, each day's rotations carried into the next day in
// memory, so the agenda agrees with what daily runs then do as long as
// nothing else changes the files. Records that can never be due come first,
// once, without a date.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/executor.h"
#include "engine/file_probe.h"
#include "engine/planner.h"

namespace kelpday {

struct AgendaEntry {
  std::optional<CivilDate> date;       // nullopt: a record that never fires
  std::uint64_t record = 0;            // its position in the data file
  std::string display;                 // the display name, trailing blanks removed
  std::string action;                  // "rotate", "move", "copy", "delete" or "never"
  int alternative = -1;                // rotate: the alternative installed
  std::optional<CivilDate> last_rotation;  // every N days: the date its stamp stands for
  std::vector<std::string> files;      // what it installs (prepared files) or deletes
  std::string problem;                 // a file it needs is missing, or why it fails
  bool fails = false;                  // the run would fail this record
  const RecordOutcome* outcome = nullptr;  // the steps foreseen (dated entries)
};

using AgendaSink = std::function<void(const AgendaEntry& entry)>;

// Tells every entry of the agenda to `sink`, in order: the records that
// never fire, then day after day the actions in run order.
void make_agenda(const RunSettings& settings, std::vector<ScheduleRecord> records,
                 const CivilDate& from, long days, FileProbe& probe, const AgendaSink& sink);

// The last component of a DOS name ("KDAT\WELC.C1" -> "WELC.C1").
std::string leaf_name(const std::string& dos_name);

}  // namespace kelpday
