#include "tests/reference/step_executor.h"

namespace kelpday {

bool carry_out_record(const RecordPlan& record, FileActions& files, RecordStore& store,
                      RecordOutcome& outcome, RunObserver* observer, std::size_t first) {
  if (!record.problem.empty()) fail_record(outcome, record.problem);
  for (std::size_t i = first; i < record.ops.size() && !outcome.failed; ++i) {
    Step& step = outcome.steps.emplace_back(step_of(record.ops[i]));
    files.carry_out(step);
    if (step.result == StepResult::failed) fail_record(outcome, step.reason);
    if (observer != nullptr) observer->step(record, step);
  }
  if (outcome.failed || !record.write_back) return true;
  Step& step = outcome.steps.emplace_back();
  step.kind = StepKind::write_record;
  step.target = kDataFileName;
  step.index = record.index;
  step.record = *record.write_back;
  const bool written = store.write(record.index, step.record, step.reason);
  step.result = written ? store.written() : StepResult::failed;
  if (!written) fail_record(outcome, step.reason);
  if (observer != nullptr) observer->step(record, step);
  return written;
}

RunOutcome execute_plan(const RunPlan& plan, FileActions& files, RecordStore& store,
                        RunObserver* observer) {
  RunOutcome run;
  run.records.reserve(plan.due.size());
  for (const RecordPlan& record : plan.due) {
    if (observer != nullptr) observer->record(record);
    RecordOutcome& outcome = run.records.emplace_back();
    if (!carry_out_record(record, files, store, outcome, observer)) run.stopped = true;
    if (observer != nullptr) observer->finished(record, outcome);
    if (outcome.failed) ++run.failures;
    if (run.stopped) break;
  }
  return run;
}

}  // namespace kelpday
