// Catch-up: the runs of the days that were missed since the last recorded
// run (run_state.h), carried out as daily runs would have, before today's.
//
// The missed days are the days after the last run up to yesterday, oldest
// first, at most kMaxCatchUpDays (the latest ones). They are first run one
// after the other on a model of the files (simulated_files.h); what the
// model ends with is then made true on the disk at once: each display or
// prepared file that changed gets its last content, copied through a
// temporary file from the file that held it at the start, and the files
// that went away are deleted after all copies, then the records that
// changed are written back and the data file is flushed once. So the files
// and records are byte for byte what daily runs would have left, and a copy
// that a later day overwrites is never made.
//
// When that cannot be done safely (a file is both the content of another
// and overwritten itself, as when display and data directory are one) or the
// disk fails in a way the model did not foresee, the missed days are carried
// out on the disk one by one instead, each as a real run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/executor.h"
#include "engine/planner.h"
#include "engine/simulated_files.h"
#include "platform/file.h"

namespace kelpday {

constexpr long kMaxCatchUpDays = 366;

struct CatchUpSpan {
  CivilDate first;              // the first missed day carried out
  long days = 0;                // missed days carried out (today not counted)
  long left_out = 0;            // older missed days that are not carried out
  bool clock_set_back = false;  // the last run is after today: none carried out
};

// last_run nullopt: no recorded run, no missed days.
CatchUpSpan catch_up_span(const std::optional<CivilDate>& last_run, const CivilDate& today);

// A day of the catch-up as it was carried out (or, for a dry run, foreseen).
struct CaughtUpDay {
  RunPlan plan;
  RunOutcome outcome;
};

struct CatchUpResult {
  std::vector<CaughtUpDay> days;  // the days carried out, oldest first
  bool on_model = false;          // made up on the model and applied at once
  bool stopped = false;           // the data file failed: days after it not carried out
  std::string reason;             // stopped: why
};

// Writes a record both into a data file and into the records in memory, so
// that the next day plans from what this one left.
class MirroredRecords : public RecordStore {
 public:
  MirroredRecords(File& file, std::vector<ScheduleRecord>& records)
      : file_(file), memory_(records) {}
  bool write(std::uint64_t index, const ScheduleRecord& record, std::string& reason) override;

 private:
  File& file_;
  std::vector<ScheduleRecord>& memory_;
};

// Carries out the missed days of the span on the disk, with the records of
// the open data file (records is updated to what the days leave).
CatchUpResult catch_up_on_disk(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                               File& data, const CatchUpSpan& span);

// Makes the disk hold what the model's changes say (see above). false, with
// reason, when a copy or a delete failed (what was done before stays done)
// or the changes cannot be applied in one pass (conflict set).
bool apply_changes(const std::vector<SimulatedFiles::Change>& changes, bool& conflict,
                   std::string& reason);

}  // namespace kelpday
