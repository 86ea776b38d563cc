#include "run/run_history.h"

#include "engine/planner.h"
#include "platform/stop_signals.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

const char* result_name(StepResult r) {
  switch (r) {
    case StepResult::planned:
    case StepResult::done:
      return "ok";
    case StepResult::nothing_to_do:
      return "unchanged";
    case StepResult::failed:
      return "failed";
  }
  return "failed";
}

std::string nothing_to_do_reason(const Step& s) {
  if (s.kind == StepKind::move) return s.source + " is not there; " + s.target + " stays as it is";
  return s.target + " is already gone";
}

}  // namespace

HistoryEntry step_history_entry(const RecordPlan& p, const Step& s, const std::string& day) {
  HistoryEntry e;
  e.day = day;
  e.record = p.index;
  e.name = trimmed_name(p.record.display_name);
  e.action = s.kind == StepKind::write_record ? "write" : action_name(p.action);
  e.from = s.source;
  e.to = s.target;
  e.result = result_name(s.result);
  if (s.result == StepResult::failed) {
    e.reason = s.reason;
  } else if (s.result == StepResult::nothing_to_do) {
    e.reason = nothing_to_do_reason(s);
  }
  return e;
}

void add_run_changes(const HistoryLines& lines, const RunPlan& plan, const RunOutcome& outcome,
                     RunTotals& totals) {
  const std::string day = iso_date(plan.date);
  std::uint64_t changed = 0;
  for (std::size_t i = 0; i < outcome.records.size() && i < plan.due.size(); ++i) {
    const RecordPlan& p = plan.due[i];
    const RecordOutcome& o = outcome.records[i];
    bool any_done = false;
    bool told_failure = false;
    for (const Step& s : o.steps) {
      if (s.kind == StepKind::write_record && s.result != StepResult::failed) continue;
      if (s.result == StepResult::failed) {
        told_failure = true;
      } else if (s.result != StepResult::nothing_to_do) {
        any_done = true;
      }
      lines(step_history_entry(p, s, day));
    }
    if (o.failed && !told_failure) {
      HistoryEntry e;
      e.day = day;
      e.record = p.index;
      e.name = trimmed_name(p.record.display_name);
      e.action = action_name(p.action);
      e.result = "failed";
      e.reason = o.reason;
      lines(e);
    }
    if (any_done && !o.failed) ++changed;
  }
  totals.records += plan.due.size();
  totals.changed += changed;
  totals.failed += outcome.failures;
  totals.stopped = totals.stopped || outcome.stopped;
  if (outcome.stopped_by_signal != 0) totals.signal = outcome.stopped_by_signal;
}

void add_run_changes(HistoryWriter& history, const RunPlan& plan, const RunOutcome& outcome,
                     RunTotals& totals) {
  add_run_changes([&history](const HistoryEntry& e) { history.add(e); }, plan, outcome, totals);
}

HistoryEntry run_totals_entry(const CivilDate& date, const RunTotals& totals) {
  HistoryEntry total;
  total.type = HistoryType::total;
  total.day = iso_date(date);
  total.records = totals.records;
  total.changed = totals.changed;
  total.failed = totals.failed;
  if (totals.failed > 0 || totals.stopped) total.result = "failed";
  if (totals.stopped) total.reason = "the run stopped before its end";
  if (totals.signal != 0) total.reason = "stopped by " + signal_name(totals.signal);
  return total;
}

void add_run_totals(HistoryWriter& history, const CivilDate& date, const RunTotals& totals) {
  history.add(run_totals_entry(date, totals));
  history.flush();
}

}  // namespace kelpday
