// A run in the history (common/history_writer.h): one change line for each file
// step of the run's records (and for a record that failed before any step),
// then one line of totals, written at once.
//
// The runs of --run, of each day a catch-up makes up and of the manager's
// Rotate are told this way, with the date the run counts for as their day.
// Steps that a model foresaw and the catch-up then applied (planned) count
// as done.
#pragma once

#include <functional>
#include <string>

#include "common/history_writer.h"
#include "steps/executor.h"

namespace kelpday {

// What a run counts for its line of totals.
struct RunTotals {
  std::uint64_t records = 0;  // due records
  std::uint64_t changed = 0;  // those carried out
  std::uint64_t failed = 0;   // those that failed
  bool stopped = false;       // the run stopped before its end
  int signal = 0;             // the signal it stopped for, or 0
};

using HistoryLines = std::function<void(const HistoryEntry& line)>;

// The line of one file step of a record of a run on `day` (YYYY-MM-DD).
HistoryEntry step_history_entry(const RecordPlan& record, const Step& step, const std::string& day);
// The lines of a run's changes (of the whole run, or of one of its parts),
// its counts added to `totals`.
void add_run_changes(const HistoryLines& lines, const RunPlan& plan, const RunOutcome& outcome,
                     RunTotals& totals);
void add_run_changes(HistoryWriter& history, const RunPlan& plan, const RunOutcome& outcome,
                     RunTotals& totals);
// The run's line of totals.
HistoryEntry run_totals_entry(const CivilDate& date, const RunTotals& totals);
// The run's line of totals, and everything waiting written.
void add_run_totals(HistoryWriter& history, const CivilDate& date, const RunTotals& totals);

}  // namespace kelpday
