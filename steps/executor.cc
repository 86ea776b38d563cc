#include "steps/executor.h"

namespace kelpday {

std::size_t RecordStore::write_consecutive(std::uint64_t first,
                                           const std::vector<const ScheduleRecord*>& records,
                                           std::string& reason) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!write(first + i, *records[i], reason)) return i;
  }
  return records.size();
}

void fail_record(RecordOutcome& outcome, std::string reason) {
  if (!outcome.failed) outcome.reason = std::move(reason);
  outcome.failed = true;
}

bool MemoryRecords::write(std::uint64_t index, const ScheduleRecord& record, std::string& reason) {
  if (index >= records_.size()) {
    reason = std::string(kDataFileName) + ": no record " + std::to_string(index);
    return false;
  }
  records_[index] = record;
  return true;
}

void tell_record(RunObserver& observer, const RecordPlan& plan, const RecordOutcome& outcome) {
  observer.record(plan);
  for (const Step& s : outcome.steps) observer.step(plan, s);
  observer.finished(plan, outcome);
}

Step step_of(const FileOp& op) {
  Step step;
  step.kind = op.kind;
  step.source = op.source;
  step.target = op.target;
  return step;
}

}  // namespace kelpday
