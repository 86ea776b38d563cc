// What a run did, as data for the sysop: how many due records were carried
// out, and each one that failed with its number, display name, the file
// that failed and why. The manager's Rotate shows it in a window; anything
// that keeps a record of runs can take it as it is.
//
//   const RunSummary summary = summarize_run(plan, outcome);
//   for (const RunFailure& f : summary.failures) ... f.index, f.name, f.file, f.reason
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "steps/executor.h"

namespace kelpday {

struct RunFailure {
  std::uint64_t index = 0;  // the record's number in KELPDAY.DAT
  std::string name;         // its display name, trailing blanks removed
  std::string file;         // the file that failed; empty for a record that names none
  std::string reason;       // why: the system's reason, or the record's problem
};

struct RunSummary {
  std::size_t due = 0;          // records the plan had due
  std::size_t carried_out = 0;  // of those, the records carried out whole
  std::vector<RunFailure> failures;
  std::vector<std::string> warnings;  // failures the run made good ("NAME: reason")
};

RunSummary summarize_run(const RunPlan& plan, const RunOutcome& outcome);
// Adds a part of a run (planned and carried out in parts) to its summary.
void add_run_summary(RunSummary& summary, const RunPlan& plan, const RunOutcome& outcome);

// A record's failure: the first failing step's file and reason ("NAME:
// reason" split at the name), else the plan's problem.
RunFailure failure_of(const RecordPlan& plan, const RecordOutcome& outcome);

// Why a run stopped, for the fatal error that ends the program: the reason
// ("NAME: reason") of the last record that failed; empty when none did.
std::string stop_reason(const RunOutcome& outcome);

}  // namespace kelpday
