#include "engine/day_runs.h"

#include <cstdint>
#include <utility>

#include "engine/calendar.h"
#include "engine/due_rules.h"

namespace kelpday {
namespace {

// A record's plan for one alternative (the dated kinds have one), with the
// model's numbers of each step's source and target.
struct Slot {
  std::uint16_t alternative = 0;
  RecordPlan plan;
  std::vector<std::pair<std::size_t, std::size_t>> ids;
};

Slot& slot_of(const RunSettings& settings, SimulatedFiles& files, std::uint64_t index,
              const ScheduleRecord& r, const CivilDate& date, std::vector<Slot>& slots) {
  const std::uint16_t alternative = r.kind == 1 ? r.next_index : 0;
  for (Slot& s : slots) {
    if (s.alternative == alternative) return s;
  }
  Slot& slot = slots.emplace_back();
  slot.alternative = alternative;
  slot.plan = *plan_record(settings, index, r, date);
  for (const FileOp& op : slot.plan.ops) {
    const std::size_t source = op.kind == StepKind::remove ? 0 : files.file_id(op.source);
    slot.ids.emplace_back(source, files.file_id(op.target));
  }
  return slot;
}

}  // namespace

void model_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                const CivilDate& first, long days, SimulatedFiles& files, const RecordDone& done) {
  std::vector<std::vector<Slot>> slots(records.size());
  // The rotations may be due on any day; a dated record only on its month
  // and day, so each day looks at the rotations and at that day's records,
  // in file order.
  std::vector<std::uint64_t> rotations;
  std::vector<std::vector<std::uint64_t>> on_day(13 * 32);
  for (std::uint64_t i = 0; i < records.size(); ++i) {
    const ScheduleRecord& r = records[i];
    if (r.kind == 1) {
      rotations.push_back(i);
    } else if (r.kind >= 2 && r.kind <= 4 && r.last_run_or_month >= 1 && r.last_run_or_month <= 12 &&
               r.day >= 1 && r.day <= 31) {
      on_day[r.last_run_or_month * 32u + r.day].push_back(i);
    }
  }
  RecordOutcome outcome;
  for (long d = 0; d < days; ++d) {
    const CivilDate date = add_days(first, d);
    const std::uint16_t stamp = day_stamp(date);
    const std::vector<std::uint64_t>& dated = on_day[static_cast<std::size_t>(date.month) * 32u + date.day];
    std::size_t next_rotation = 0, next_dated = 0;
    while (next_rotation < rotations.size() || next_dated < dated.size()) {
      const bool take_rotation = next_dated == dated.size() ||
                                 (next_rotation < rotations.size() && rotations[next_rotation] < dated[next_dated]);
      const std::uint64_t i = take_rotation ? rotations[next_rotation++] : dated[next_dated++];
      ScheduleRecord& r = records[i];
      if (!record_due(r, date, stamp)) continue;
      Slot& slot = slot_of(settings, files, i, r, date, slots[i]);
      RecordPlan& plan = slot.plan;
      plan.record = r;
      if (plan.action == Action::rotate && plan.problem.empty()) {
        ScheduleRecord after = r;
        after.next_index = next_alternative(r.next_index, r.file_count);
        plan.write_back = stamp_rotation(after, date);
      }
      // As carry_out_record does it, with the files given by their numbers.
      outcome.steps.clear();
      outcome.failed = false;
      outcome.reason.clear();
      if (!plan.problem.empty()) fail_record(outcome, plan.problem);
      for (std::size_t k = 0; k < plan.ops.size() && !outcome.failed; ++k) {
        const FileOp& op = plan.ops[k];
        Step& step = outcome.steps.emplace_back();
        step.kind = op.kind;
        step.source = op.source;
        step.target = op.target;
        files.carry_out_at(step, slot.ids[k].first, slot.ids[k].second);
        if (step.result == StepResult::failed) fail_record(outcome, step.reason);
      }
      if (!outcome.failed && plan.write_back) {
        Step& step = outcome.steps.emplace_back();
        step.kind = StepKind::write_record;
        step.target = kDataFileName;
        step.index = i;
        step.record = *plan.write_back;
        step.result = StepResult::planned;
        r = step.record;
      }
      if (done) done(date, plan, outcome);
    }
  }
}

}  // namespace kelpday
