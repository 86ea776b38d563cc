#include "engine/run_summary.h"

#include "engine/planner.h"

namespace kelpday {
namespace {

// "NAME: reason" split at the name when it is one the step names.
void split_reason(const Step& step, RunFailure& f) {
  for (const std::string* name : {&step.source, &step.target}) {
    if (!name->empty() && step.reason.starts_with(*name + ": ")) {
      f.file = *name;
      f.reason = step.reason.substr(name->size() + 2);
      return;
    }
  }
  f.file =
      step.kind == StepKind::remove || step.kind == StepKind::write_record || step.source.empty()
          ? step.target
          : step.source;
  f.reason = step.reason;
}

}  // namespace

RunFailure failure_of(const RecordPlan& plan, const RecordOutcome& outcome) {
  RunFailure f;
  f.index = plan.index;
  f.name = trimmed_name(plan.record.display_name);
  for (const Step& s : outcome.steps) {
    if (s.result == StepResult::failed) {
      split_reason(s, f);
      return f;
    }
  }
  // No step failed, so the record's own reason is taken and `file` stays empty.
  f.reason = outcome.reason;
  return f;
}

void add_run_summary(RunSummary& summary, const RunPlan& plan, const RunOutcome& outcome) {
  summary.due += plan.due.size();
  for (std::size_t i = 0; i < outcome.records.size() && i < plan.due.size(); ++i) {
    if (outcome.records[i].failed) {
      summary.failures.push_back(failure_of(plan.due[i], outcome.records[i]));
    } else {
      ++summary.carried_out;
    }
  }
  summary.warnings.insert(summary.warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
}

RunSummary summarize_run(const RunPlan& plan, const RunOutcome& outcome) {
  RunSummary summary;
  add_run_summary(summary, plan, outcome);
  return summary;
}

std::string stop_reason(const RunOutcome& outcome) {
  for (auto r = outcome.records.rbegin(); r != outcome.records.rend(); ++r) {
    if (r->failed) return r->reason;
  }
  return {};
}

}  // namespace kelpday
