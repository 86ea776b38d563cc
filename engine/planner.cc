#include "engine/planner.h"

#include "common/base_name.h"
#include "engine/due_rules.h"

namespace kelpday {
namespace {

// A display-file variant of a record.
struct Variant {
  const char* extension;    // of the display and the dated prepared files
  const char* alternative;  // of the numbered alternatives, before the number
};
// The order counts: ".CLR" must stay first, since a nonzero bbs_only skips it by position.
constexpr Variant kVariants[] = {{".CLR", ".C"}, {".BBS", ".B"}};

// The variants a record handles, in order: ".CLR" (unless bbs_only), then
// ".BBS".
std::span<const Variant> handled_variants(const ScheduleRecord& r) {
  return std::span(kVariants).subspan(r.bbs_only == 0 ? 0 : 1);
}

Action action_of(std::uint16_t kind) {
  switch (kind) {
    case 1:
      return Action::rotate;
    case 2:
      return Action::move;
    case 3:
      return Action::copy;
    default:
      return Action::remove;
  }
}

// Why a name of the record cannot name a file; empty when it can.
std::string name_problem(const char* which, const std::string& name) {
  const std::optional<std::string> reason = unsafe_base_name_reason(name);
  if (!reason) return {};
  return std::string(which) + " name '" + name + "' cannot name a file: " + *reason;
}

}  // namespace

std::string trimmed_name(const NameField& field) {
  std::string name = name_text(field);
  // For an empty or all-blank name the search gives npos, and npos + 1 wraps to 0, so the whole
  // name is erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

// With file_count 3 the index runs 0, 1, 2, 0. The casts keep 16-bit wrapping: file_count 0 makes
// last 65535, so only the limit of 2 holds, and next_index 65535 wraps to 0.
std::uint16_t next_alternative(std::uint16_t next_index, std::uint16_t file_count) {
  const auto next = static_cast<std::uint16_t>(next_index + 1);
  const auto last = static_cast<std::uint16_t>(file_count - 1);
  return next > 2 || next > last ? 0 : next;
}

std::optional<RecordPlan> plan_record(const RunSettings& settings, std::uint64_t index,
                                      const ScheduleRecord& r, const CivilDate& date,
                                      StampForm schedule_form) {
  if (!record_due(r, date, settings.stamps)) return std::nullopt;
  RecordPlan plan;
  plan.index = index;
  plan.record = r;
  plan.action = action_of(r.kind);

  const std::string display = trimmed_name(r.display_name);
  const std::string source = trimmed_name(r.source_name);
  plan.problem = name_problem("display", display);
  if (plan.problem.empty() && plan.action != Action::remove) {
    plan.problem = name_problem("source", source);
  }
  if (!plan.problem.empty()) return plan;

  const std::string prepared = settings.data_path + source;
  const std::string shown = settings.display_path + display;
  const std::string n = std::to_string(r.next_index);
  for (const Variant& v : handled_variants(r)) {
    const std::string target = shown + v.extension;
    switch (plan.action) {
      case Action::rotate:
        plan.ops.push_back({StepKind::copy, prepared + v.alternative + n, target});
        break;
      case Action::move:
        plan.ops.push_back({StepKind::move, prepared + v.extension, target});
        break;
      case Action::copy:
        plan.ops.push_back({StepKind::copy, prepared + v.extension, target});
        break;
      case Action::remove:
        plan.ops.push_back({StepKind::remove, {}, target});
        break;
    }
  }
  if (plan.action == Action::rotate) {
    plan.alternative = r.next_index;
    ScheduleRecord after = r;
    after.next_index = next_alternative(r.next_index, r.file_count);
    plan.write_back = stamp_rotation(after, date, schedule_form);
  }
  return plan;
}

RunPlan plan_run(const RunSettings& settings, std::span<const ScheduleRecord> records,
                 const CivilDate& date) {
  // The form is judged from these records alone, so they must be the whole schedule; for a part of
  // one, use the overload that takes the form.
  return plan_run(settings, records, date, schedule_stamp_form(records));
}

RunPlan plan_run(const RunSettings& settings, std::span<const ScheduleRecord> records,
                 const CivilDate& date, StampForm schedule_form) {
  RunPlan plan;
  plan.date = date;
  plan.records = records.size();
  for (std::uint64_t i = 0; i < records.size(); ++i) {
    // The index is the position within the span passed in.
    if (std::optional<RecordPlan> p = plan_record(settings, i, records[i], date, schedule_form)) {
      plan.due.push_back(std::move(*p));
    }
  }
  return plan;
}

}  // namespace kelpday
