// The plan of one schedule run: what the run does, record by record, before
// anything is done.
//
// The planner (planner.h) makes a RunPlan from the configuration, the
// records and a date; the group commit (group_executor.h) carries it out on
// the disk, the model runs (day_runs.h) on a model of the files
// (simulated_files.h). A plan names every file it
// reads and writes, so it can be shown, checked and compared without a file
// system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/config.h"
#include "common/record.h"
#include "platform/clock.h"

namespace kelpday {

class HeldDirectories;
struct StampKnowledge;

// The directories a run works in, as configured (each ends with '\').
struct RunSettings {
  std::string display_path;
  std::string data_path;
  // Once the run has opened them (platform/held_directory.h), the
  // directories themselves, that its files are named from; null before.
  std::shared_ptr<const HeldDirectories> held = nullptr;
  // What the run knows of when the records' DOS stamps were written
  // (engine/day_stamp.h); none: each is read as written by the day planned.
  const StampKnowledge* stamps = nullptr;
};
RunSettings run_settings(const ConfigRecord& config);
// The directories that a run with these settings changes, to be locked for
// it: the display directory (files put in place and removed) and the data
// directory (prepared files moved out of it).
std::vector<std::string> changed_directories(const RunSettings& settings);

// The operation of a record, by its kind (1 to 4).
enum class Action { rotate, move, copy, remove };

// "rotate", "move", "copy", "delete".
const char* action_name(Action action);

enum class StepKind {
  copy,          // source copied onto target
  move,          // source moved onto target
  remove,        // target deleted
  write_record,  // the record written back at its index
};

// One file operation of a record's plan.
struct FileOp {
  StepKind kind = StepKind::copy;
  std::string source;  // copy, move: the prepared file
  std::string target;  // the display file
};

struct RecordPlan {
  std::uint64_t index = 0;  // the record's position in the data file
  ScheduleRecord record;    // as read
  Action action = Action::rotate;
  int alternative = -1;     // rotate: the alternative installed (next_index)
  std::vector<FileOp> ops;  // in the order they are carried out
  // rotate: the record as it is written back after its copies.
  std::optional<ScheduleRecord> write_back;
  // Not empty: the record cannot be carried out (a name that cannot name a
  // file); ops and write_back are then empty, and the record is a failure.
  std::string problem;
};

struct RunPlan {
  CivilDate date;
  std::uint64_t records = 0;    // records the plan was made from
  std::vector<RecordPlan> due;  // the due records, in file order
};

}  // namespace kelpday
