// Runs of one day after another on records kept in memory: each day is
// planned from the records as the day before left them, carried out through
// the given FileActions, and its rotated records written back into memory,
// as daily runs would find and leave them.
//
// run_days plans and carries out each day whole (plan_run, execute_plan).
// model_days does the same on a model of the files for many days at once:
// a record's plan for an alternative, and the model's numbers of its files,
// are made once; a day looks at the rotations and at that day's dated
// records only; the plan and outcome it passes on are reused from one
// record to the next, so a day allocates nothing but what a step's names
// need.
#pragma once

#include <functional>
#include <vector>

#include "engine/executor.h"
#include "engine/planner.h"
#include "engine/simulated_files.h"

namespace kelpday {

using DayDone = std::function<void(const RunPlan& plan, const RunOutcome& outcome)>;

void run_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
              const CivilDate& first, long days, FileActions& files, const DayDone& done);

// A due record of a day as model_days carried it out: its plan (the record
// as the day found it, its write-back if any) and its outcome, as
// execute_plan gives them. Both are valid during the call only.
using RecordDone = std::function<void(const CivilDate& date, const RecordPlan& plan,
                                      const RecordOutcome& outcome)>;

void model_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                const CivilDate& first, long days, SimulatedFiles& files, const RecordDone& done);

}  // namespace kelpday
