#include "engine/agenda.h"

#include "engine/calendar.h"
#include "engine/due_rules.h"
#include "engine/simulated_files.h"

namespace kelpday {
namespace {

// What the record's steps leave undone although the run goes on: moves
// whose prepared file is not there.
std::string missing_files(const RecordOutcome& outcome) {
  std::string text;
  for (const Step& s : outcome.steps) {
    if (s.kind != StepKind::move || s.result != StepResult::nothing_to_do) continue;
    if (!text.empty()) text += "; ";
    text += s.source + " is not there: " + s.target + " stays as it is";
  }
  return text;
}

// A record's plan for one alternative (the dated kinds have one), with the
// model's numbers of each step's source and target.
struct AgendaSlot {
  std::uint16_t alternative = 0;
  RecordPlan plan;
  std::vector<std::pair<std::size_t, std::size_t>> ids;
  std::vector<std::string> files;  // the entry's files
};

const AgendaSlot& slot_of(const RunSettings& settings, SimulatedFiles& files, std::uint64_t index,
                          const ScheduleRecord& r, const CivilDate& date,
                          std::vector<AgendaSlot>& slots, std::string& display) {
  const std::uint16_t alternative = r.kind == 1 ? r.next_index : 0;
  for (const AgendaSlot& s : slots) {
    if (s.alternative == alternative) return s;
  }
  if (slots.empty()) display = trimmed_name(r.display_name);
  AgendaSlot& slot = slots.emplace_back();
  slot.alternative = alternative;
  slot.plan = *plan_record(settings, index, r, date);
  for (const FileOp& op : slot.plan.ops) {
    slot.files.push_back(leaf_name(op.kind == StepKind::remove ? op.target : op.source));
    const std::size_t source = op.kind == StepKind::remove ? 0 : files.file_id(op.source);
    slot.ids.emplace_back(source, files.file_id(op.target));
  }
  return slot;
}

}  // namespace

std::string leaf_name(const std::string& dos_name) {
  const std::size_t sep = dos_name.find_last_of("\\/:");
  return sep == std::string::npos ? dos_name : dos_name.substr(sep + 1);
}

void make_agenda(const RunSettings& settings, std::vector<ScheduleRecord> records,
                 const CivilDate& from, long days, FileProbe& probe, const AgendaSink& sink) {
  for (std::uint64_t i = 0; i < records.size(); ++i) {
    const std::optional<std::string> never = never_due_reason(records[i]);
    if (!never) continue;
    AgendaEntry e;
    e.record = i;
    e.display = trimmed_name(records[i].display_name);
    e.action = "never";
    e.problem = "never activates: " + *never;
    sink(e);
  }
  // One run a day, record after record, as run_days makes it: a record's
  // plan depends on the record alone, so it is made when the record comes
  // up, and the names of its files are formed and looked up in the model
  // once for each alternative it installs. The day's work then allocates
  // nothing but what a step's names need.
  SimulatedFiles files(probe);
  std::vector<std::vector<AgendaSlot>> slots(records.size());
  std::vector<std::string> displays(records.size());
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
  AgendaEntry e;
  RecordOutcome outcome;
  for (long d = 0; d < days; ++d) {
    const CivilDate date = add_days(from, d);
    const std::uint16_t stamp = day_stamp(date);
    const std::vector<std::uint64_t>& dated = on_day[static_cast<std::size_t>(date.month) * 32u + date.day];
    std::size_t next_rotation = 0, next_dated = 0;
    while (next_rotation < rotations.size() || next_dated < dated.size()) {
      const bool take_rotation = next_dated == dated.size() ||
                                 (next_rotation < rotations.size() && rotations[next_rotation] < dated[next_dated]);
      const std::uint64_t i = take_rotation ? rotations[next_rotation++] : dated[next_dated++];
      ScheduleRecord& r = records[i];
      if (!record_due(r, date, stamp)) continue;
      const AgendaSlot& slot = slot_of(settings, files, i, r, date, slots[i], displays[i]);
      outcome.steps.clear();
      outcome.failed = false;
      outcome.reason.clear();
      if (!slot.plan.problem.empty()) fail_record(outcome, slot.plan.problem);
      for (std::size_t k = 0; k < slot.plan.ops.size() && !outcome.failed; ++k) {
        const FileOp& op = slot.plan.ops[k];
        Step& step = outcome.steps.emplace_back();
        step.kind = op.kind;
        step.source = op.source;
        step.target = op.target;
        files.carry_out_at(step, slot.ids[k].first, slot.ids[k].second);
        if (step.result == StepResult::failed) fail_record(outcome, step.reason);
      }
      if (!outcome.failed && slot.plan.action == Action::rotate) {
        ScheduleRecord after = r;
        after.next_index = next_alternative(r.next_index, r.file_count);
        Step& step = outcome.steps.emplace_back();
        step.kind = StepKind::write_record;
        step.target = kDataFileName;
        step.index = i;
        step.record = stamp_rotation(after, date);
        step.result = StepResult::planned;
        r = step.record;
      }
      e.date = date;
      e.record = i;
      e.display = displays[i];
      e.action = action_name(slot.plan.action);
      e.alternative = slot.plan.alternative;
      e.files = slot.files;
      e.fails = outcome.failed;
      e.problem = outcome.failed ? outcome.reason : missing_files(outcome);
      e.outcome = &outcome;
      sink(e);
    }
  }
}

}  // namespace kelpday
