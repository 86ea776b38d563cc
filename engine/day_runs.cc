#include "engine/day_runs.h"

#include <cstdint>
#include <deque>
#include <span>
#include <utility>

#include "engine/day_stamp.h"
#include "engine/due_rules.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// An operation of a plan: the model's numbers of its files, and its effect
// the last time it was carried out.
struct OpState {
  std::uint32_t source = 0;
  std::uint32_t target = 0;
  SimulatedFiles::Effect last;
};

// The plan and outcome a plan's days are told with; the operations past
// those a PlanState holds.
struct Told {
  RecordPlan plan;
  RecordOutcome outcome;
  std::vector<OpState> more_ops;
};

// What a day looks at of a plan, apart from the plan, in one cache line;
// the plans of a record side by side, the records in file order, so that a
// day goes through memory in one direction and the days through little.
struct alignas(64) PlanState {
  static constexpr std::size_t kInlineOps = 2;  // a .CLR and a .BBS
  std::uint32_t told = 0;                       // 1 + its place in Plans::told_; 0: not made yet
  std::uint8_t op_count = 0;                    // up to kInlineOps here, the rest in Told::more_ops
  bool problem = false;                         // the plan's problem fails the record
  bool writes_back = false;                     // a rotation without a problem
  bool stamps = false;                  // ... of every N days: the write-back holds the day's stamp
  bool outcome_told = false;            // its outcome has been told once
  bool more_ops = false;                // it has operations past kInlineOps
  std::uint8_t kinds[kInlineOps] = {};  // the StepKind of each operation here
  OpState ops[kInlineOps];
};
static_assert(sizeof(PlanState) == 64);

// The plans of all records, made as they come due. A rotation has a plan
// for each alternative it installs (0 to 2) and one for an alternative out
// of that range, which only the record as read can hold (a rotation goes on
// with 0); another record has one.
class Plans {
 public:
  explicit Plans(const std::vector<ScheduleRecord>& records) : first_(records.size() + 1, 0) {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      first_[i] = n;
      n += records[i].kind == 1 ? 4 : 1;
    }
    first_[records.size()] = n;
    states_.resize(n);
  }

  // The number of the record's plan for its next alternative.
  std::size_t number(std::uint64_t index, const ScheduleRecord& r) const {
    const std::uint16_t alternative = r.kind == 1 ? r.next_index : 0;
    return first_[index] + (alternative > 2 ? 3 : alternative);
  }

  // The plan of that number, made when it is first due.
  PlanState& state(std::size_t n, const RunSettings& settings, SimulatedFiles& files,
                   std::uint64_t index, const ScheduleRecord& r, const CivilDate& date,
                   StampForm schedule_form) {
    PlanState& state = states_[n];
    if (state.told != 0) return state;
    Told& told = told_.emplace_back();
    state.told = static_cast<std::uint32_t>(told_.size());
    told.plan = *plan_record(settings, index, r, date, schedule_form);
    state.problem = !told.plan.problem.empty();
    state.writes_back = told.plan.action == Action::rotate && !state.problem;
    state.stamps = state.writes_back && r.rotation_mode == 1;
    for (std::size_t k = 0; k < told.plan.ops.size(); ++k) {
      const FileOp& op = told.plan.ops[k];
      OpState o;
      o.source =
          op.kind == StepKind::remove ? 0 : static_cast<std::uint32_t>(files.file_id(op.source));
      o.target = static_cast<std::uint32_t>(files.file_id(op.target));
      if (k < PlanState::kInlineOps) {
        state.ops[k] = o;
        state.kinds[k] = static_cast<std::uint8_t>(op.kind);
        ++state.op_count;
      } else {
        told.more_ops.push_back(o);
        state.more_ops = true;
      }
    }
    return state;
  }

  std::size_t op_count(const PlanState& state) {
    return state.op_count + (state.more_ops ? told(state).more_ops.size() : 0);
  }
  OpState& op(PlanState& state, std::size_t k) {
    return k < PlanState::kInlineOps ? state.ops[k]
                                     : told(state).more_ops[k - PlanState::kInlineOps];
  }
  StepKind kind(const PlanState& state, std::size_t k) {
    return k < PlanState::kInlineOps ? static_cast<StepKind>(state.kinds[k])
                                     : told(state).plan.ops[k].kind;
  }
  Told& told(const PlanState& state) { return told_[state.told - 1]; }
  std::size_t count() const { return states_.size(); }
  // Asks for a plan's state ahead of its use: a day's plans lie far apart.
  void prefetch(std::size_t n) const { __builtin_prefetch(&states_[n]); }

 private:
  std::vector<std::uint32_t> first_;  // each record's first plan
  std::vector<PlanState> states_;
  std::deque<Told> told_;  // a deque: what callers are given stays where it is
};

// Tells the outcome of a plan's first `steps` operations, carried out with
// the effects kept, then its write-back when `written`: as carry_out_record
// makes it, in the buffers of the outcome told before.
void tell_outcome(const Told& told, Plans& plans, PlanState& state, std::size_t steps, bool written,
                  std::uint64_t index, SimulatedFiles& files, RecordOutcome& outcome) {
  const RecordPlan& plan = told.plan;
  outcome.failed = state.problem;
  outcome.reason.assign(plan.problem);
  for (std::size_t k = 0; k < steps; ++k) {
    if (k == outcome.steps.size()) outcome.steps.push_back(step_of(plan.ops[k]));
    Step& step = outcome.steps[k];
    const OpState& op = plans.op(state, k);
    files.tell(step, op.last, op.source, op.target);
    if (step.result == StepResult::failed && !outcome.failed) {
      outcome.failed = true;
      outcome.reason.assign(step.reason);
    }
  }
  std::size_t size = steps;
  if (written) {
    if (size == outcome.steps.size()) {
      Step& step = outcome.steps.emplace_back();
      step.kind = StepKind::write_record;
      step.target = kDataFileName;
      step.index = index;
    }
    Step& step = outcome.steps[size++];
    step.result = StepResult::planned;
    step.record = *plan.write_back;
  }
  outcome.steps.resize(size);
}

}  // namespace

// The plan and outcome of an every N days rotation hold the day's stamp.
const RecordPlan& DayRecord::plan() const {
  if (stamped_ != nullptr) {
    plan_.record = found;
    plan_.write_back = *stamped_;
  }
  return plan_;
}

const RecordOutcome& DayRecord::outcome() const {
  if (stamped_ != nullptr && written_) outcome_.steps.back().record = *stamped_;
  return outcome_;
}

// What the days carry from one due record to the next.
struct DayRuns::Run {
  Run(const RunSettings& settings, std::vector<ScheduleRecord>& records,
      std::span<const std::uint64_t> positions, StampForm schedule_form, const CivilDate& first,
      long days, SimulatedFiles& files)
      : settings(settings),
        records(records),
        positions(positions),
        schedule_form(schedule_form),
        first(first),
        days(days),
        files(files),
        plans(records),
        on_day(13 * 32) {
    // The rotations may be due on any day; a dated record only on its month
    // and day, so each day looks at the rotations and at that day's records,
    // in file order.
    for (std::uint64_t i = 0; i < records.size(); ++i) {
      const ScheduleRecord& r = records[i];
      if (r.kind == 1) {
        rotations.push_back(i);
      } else if (r.kind >= 2 && r.kind <= 4 && r.last_run_or_month >= 1 &&
                 r.last_run_or_month <= 12 && r.day >= 1 && r.day <= 31) {
        on_day[r.last_run_or_month * 32u + r.day].push_back(i);
      }
    }
  }

  // Starts the day `day`; false past the last.
  bool start_day() {
    if (day >= days) return false;
    date = add_days(first, day);
    stamp = day_stamp(date);
    dated = &on_day[static_cast<std::size_t>(date.month) * 32u + date.day];
    next_rotation = next_dated = 0;
    return true;
  }

  const DayRecord* next();

  const RunSettings& settings;
  std::vector<ScheduleRecord>& records;
  std::span<const std::uint64_t> positions;
  StampForm schedule_form;
  CivilDate first;
  long days;
  SimulatedFiles& files;
  Plans plans;
  std::vector<std::uint64_t> rotations;
  std::vector<std::vector<std::uint64_t>> on_day;
  long day = -1;  // the day under way; -1 before the first
  CivilDate date;
  std::uint16_t stamp = 0;
  const std::vector<std::uint64_t>* dated = nullptr;
  std::size_t next_rotation = 0, next_dated = 0;
  ScheduleRecord found, after;  // of the record told
  std::optional<DayRecord> told;
};

const DayRecord* DayRuns::Run::next() {
  // How many rotations ahead a day asks for their plans' states.
  constexpr std::size_t kAhead = 8;
  for (;;) {
    if (day < 0 || (next_rotation == rotations.size() && next_dated == dated->size())) {
      ++day;
      if (!start_day()) {
        day = days;
        return nullptr;
      }
      continue;
    }
    const bool take_rotation =
        next_dated == dated->size() ||
        (next_rotation < rotations.size() && rotations[next_rotation] < (*dated)[next_dated]);
    const std::uint64_t i = take_rotation ? rotations[next_rotation++] : (*dated)[next_dated++];
    std::size_t ahead_plan = plans.count();
    if (take_rotation && next_rotation + kAhead < rotations.size()) {
      const std::uint64_t ahead = rotations[next_rotation + kAhead];
      ahead_plan = plans.number(ahead, records[ahead]);
      plans.prefetch(ahead_plan);
    }
    ScheduleRecord& r = records[i];
    if (!record_due(r, date, stamp, settings.stamps)) continue;
    const std::uint64_t position = positions.empty() ? i : positions[i];
    found = r;
    const std::size_t number = plans.number(i, r);
    PlanState& state = plans.state(number, settings, files, position, r, date, schedule_form);
    // The operations in order until one fails, on the model, in brief.
    bool same = state.outcome_told;
    bool failed = state.problem;
    std::size_t steps = 0;
    const std::size_t op_count = plans.op_count(state);
    while (steps < op_count && !failed) {
      const StepKind kind = plans.kind(state, steps);
      OpState& op = plans.op(state, steps++);
      const SimulatedFiles::Effect effect = files.apply(kind, op.source, op.target);
      if (!(effect == op.last)) {
        op.last = effect;
        same = false;
      }
      failed = effect.result == StepResult::failed;
    }
    // The record a rotation writes back: an every N days rotation holds
    // the day's stamp, in its plan too; other plans are the same every day.
    const bool written = !failed && state.writes_back;
    // (stamp_rotation's, with the day's stamp made once for the day).
    if (state.writes_back) {
      after = found;
      after.next_index = next_alternative(found.next_index, found.file_count);
      if (state.stamps) {
        const StampForm form = write_back_form(found.last_run_or_month, schedule_form);
        after.last_run_or_month = form == StampForm::day_count ? stamp : stamp_in_form(date, form);
      }
    }
    Told& t = plans.told(state);
    if (!same) {
      if (state.stamps) t.plan.write_back = after;
      tell_outcome(t, plans, state, steps, written, position, files, t.outcome);
      state.outcome_told = true;
    }
    if (written) r = after;
    told.emplace(date, position, found, number, plans.count(), same, t.plan, t.outcome,
                 state.stamps ? &after : nullptr, written, ahead_plan);
    return &*told;
  }
}

DayRuns::DayRuns(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                 const CivilDate& first, long days, SimulatedFiles& files)
    // The form a rotation stamps a record holding 0 in, as plan_run finds it
    // each day. The days do not change it: a rotation writes a stamp back in
    // the form the record holds, and a record holding 0 takes this form.
    : DayRuns(settings, records, {}, schedule_stamp_form(std::span<const ScheduleRecord>(records)),
              first, days, files) {}

DayRuns::DayRuns(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                 std::span<const std::uint64_t> positions, StampForm schedule_form,
                 const CivilDate& first, long days, SimulatedFiles& files)
    : run_(std::make_unique<Run>(settings, records, positions, schedule_form, first, days, files)) {
}

DayRuns::~DayRuns() = default;

const DayRecord* DayRuns::next() { return run_->next(); }

void model_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                const CivilDate& first, long days, SimulatedFiles& files, const RecordDone& done) {
  DayRuns runs(settings, records, first, days, files);
  while (const DayRecord* d = runs.next()) {
    if (done) done(d->date, d->plan(), d->outcome());
  }
}

void model_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                const CivilDate& first, long days, SimulatedFiles& files,
                const DayRecordDone& done) {
  DayRuns runs(settings, records, first, days, files);
  while (const DayRecord* d = runs.next()) {
    if (done) done(*d);
  }
}

void model_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                std::span<const std::uint64_t> positions, StampForm schedule_form,
                const CivilDate& first, long days, SimulatedFiles& files,
                const DayRecordDone& done) {
  DayRuns runs(settings, records, positions, schedule_form, first, days, files);
  while (const DayRecord* d = runs.next()) {
    if (done) done(*d);
  }
}

}  // namespace kelpday
