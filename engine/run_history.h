// A run in the history (common/history.h): one change line for each file
// step of the run's records (and for a record that failed before any step),
// then one line of totals, written at once.
//
// The runs of --run, of each day a catch-up makes up and of the manager's
// Rotate are told this way, with the date the run counts for as their day.
// Steps that a model foresaw and the catch-up then applied (planned) count
// as done.
#pragma once

#include "common/history.h"
#include "engine/executor.h"

namespace kelpday {

void add_run_history(HistoryWriter& history, const RunPlan& plan, const RunOutcome& outcome);

}  // namespace kelpday
