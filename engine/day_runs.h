// Runs of one day after another on a model of the files (simulated_files.h)
// and records kept in memory: each day's records are planned as the day
// before left them, carried out on the model, and rotated records written
// back into memory, as daily runs would find and leave them (the plan and
// outcome of each are those of plan_run and execute_plan).
//
// For many days at once: a record's plan for an alternative, and the
// model's numbers of its files, are made once; a day looks at the rotations
// and at that day's dated records only; the plan and outcome passed on are
// reused from one record to the next, so a day allocates nothing but what
// a step's names and a failure's reason need.
#pragma once

#include <functional>
#include <vector>

#include "engine/executor.h"
#include "engine/planner.h"
#include "engine/simulated_files.h"

namespace kelpday {

// A due record of a day as model_days carried it out: its plan (the record
// as the day found it, its write-back if any) and its outcome, as
// execute_plan gives them. Both are valid during the call only.
using RecordDone = std::function<void(const CivilDate& date, const RecordPlan& plan,
                                      const RecordOutcome& outcome)>;

void model_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                const CivilDate& first, long days, SimulatedFiles& files, const RecordDone& done);

}  // namespace kelpday
