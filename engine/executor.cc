#include "engine/executor.h"

namespace kelpday {
namespace {

void fail(RecordOutcome& outcome, std::string reason) {
  if (!outcome.failed) outcome.reason = std::move(reason);
  outcome.failed = true;
}

}  // namespace

bool MemoryRecords::write(std::uint64_t index, const ScheduleRecord& record, std::string& reason) {
  if (index >= records_.size()) {
    reason = std::string(kDataFileName) + ": no record " + std::to_string(index);
    return false;
  }
  records_[index] = record;
  return true;
}

Step step_of(const FileOp& op) {
  Step step;
  step.kind = op.kind;
  step.source = op.source;
  step.target = op.target;
  return step;
}

RunOutcome execute_plan(const RunPlan& plan, FileActions& files, RecordStore& store,
                        RunObserver* observer, ExecuteOptions options) {
  RunOutcome run;
  run.records.reserve(plan.due.size());
  for (const RecordPlan& record : plan.due) {
    if (observer != nullptr) observer->record(record);
    RecordOutcome& outcome = run.records.emplace_back();
    if (!record.problem.empty()) fail(outcome, record.problem);
    for (const FileOp& op : record.ops) {
      if (outcome.failed) break;
      Step& step = outcome.steps.emplace_back(step_of(op));
      files.carry_out(step);
      if (step.result == StepResult::failed) fail(outcome, step.reason);
      if (observer != nullptr) observer->step(record, step);
    }
    if (!outcome.failed && record.write_back) {
      Step& step = outcome.steps.emplace_back();
      step.kind = StepKind::write_record;
      step.target = kDataFileName;
      step.index = record.index;
      step.record = *record.write_back;
      step.result = store.write(record.index, step.record, step.reason) ? store.written()
                                                                          : StepResult::failed;
      if (step.result == StepResult::failed) {
        fail(outcome, step.reason);
        run.stopped = true;
      }
      if (observer != nullptr) observer->step(record, step);
    }
    if (observer != nullptr) observer->finished(record, outcome);
    if (outcome.failed) {
      ++run.failures;
      if (options.stop_at_first_failure) run.stopped = true;
    }
    if (run.stopped) break;
  }
  return run;
}

}  // namespace kelpday
