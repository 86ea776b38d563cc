// The step-by-step executor: the reference model that the tests hold the
// group commit (group_executor.h) and the model runs (day_runs.h) against.
// It carries out a plan's records one after the other through a FileActions
// (step_disk_files.h on the disk, simulated_files.h on a model), each step
// as it comes, and writes each rotated record back as soon as its steps are
// done, with the rules of executor.h. The observer sees every record before
// its steps and every step as it is carried out.
#pragma once

#include <cstddef>

#include "steps/executor.h"

namespace kelpday {

// One record: its file steps from the first-th on (the outcome holds those
// before), in order until one fails, then its write-back if none failed.
// false: the write-back failed.
bool carry_out_record(const RecordPlan& record, FileActions& files, RecordStore& store,
                      RecordOutcome& outcome, RunObserver* observer = nullptr,
                      std::size_t first = 0);

RunOutcome execute_plan(const RunPlan& plan, FileActions& files, RecordStore& store,
                        RunObserver* observer = nullptr);

}  // namespace kelpday
