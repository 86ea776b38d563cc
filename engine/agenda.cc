#include "engine/agenda.h"

#include <deque>
#include <string_view>

#include "engine/day_runs.h"
#include "engine/day_stamp.h"
#include "engine/due_rules.h"
#include "engine/simulated_files.h"

namespace kelpday {
namespace {

// What the record's steps leave undone although the run goes on: moves
// whose prepared file is not there. Made in `text`, kept from one entry to
// the next.
void missing_files(const RecordOutcome& outcome, std::string& text) {
  text.clear();
  for (const Step& s : outcome.steps) {
    if (s.kind != StepKind::move || s.result != StepResult::nothing_to_do) continue;
    if (!text.empty()) text += "; ";
    text += s.source;
    text += " is not there: ";
    text += s.target;
    text += " stays as it is";
  }
}

std::string_view leaf_of(std::string_view dos_name) {
  const std::size_t sep = dos_name.find_last_of("\\/:");
  return sep == std::string_view::npos ? dos_name : dos_name.substr(sep + 1);
}

}  // namespace

std::string leaf_name(const std::string& dos_name) { return std::string(leaf_of(dos_name)); }

void make_agenda(const RunSettings& settings, std::vector<ScheduleRecord> records,
                 const CivilDate& from, long days, FileProbe& probe, const AgendaSink& sink) {
  // The display names, trimmed once for each record.
  std::vector<std::string> displays(records.size());
  for (std::uint64_t i = 0; i < records.size(); ++i) displays[i] = trimmed_name(records[i].display_name);
  for (std::uint64_t i = 0; i < records.size(); ++i) {
    const std::optional<std::string> never = never_due_reason(records[i]);
    if (!never) continue;
    AgendaEntry e;
    e.record = i;
    e.display = displays[i];
    e.action = "never";
    const std::string problem = "never activates: " + *never;
    e.problem = problem;
    sink(e);
  }
  // What the entries of a plan share, made from its first day and its
  // problem again when its outcome changes: in a cache line, what it names
  // kept apart.
  struct Names {
    std::vector<std::string_view> files;
    std::string problem;
  };
  struct alignas(64) Seen {
    const char* action = nullptr;
    const char* display = nullptr;  // displays' text, display_size long
    std::span<const std::string_view> files;
    std::string_view problem;
    Names* names = nullptr;
    int alternative = -1;
    bool fails = false;
    std::uint8_t display_size = 0;  // a name field holds 9 bytes at most
  };
  static_assert(sizeof(Seen) == 64);
  std::vector<Seen> seen;
  std::deque<Names> names;  // a deque: the names stay where they are
  // The agenda tells no sizes: the model looks at a file only for its
  // read-only attribute.
  SimulatedFiles files(probe, SimulatedFiles::Sizes::untold);
  AgendaEntry e;
  model_days(settings, records, from, days, files, [&](const DayRecord& d) {
    if (seen.size() < d.plans) seen.resize(d.plans);
    Seen& s = seen[d.plan_number];
    if (s.names == nullptr) {
      const RecordPlan& p = d.plan();
      s.names = &names.emplace_back();
      for (const FileOp& op : p.ops) {
        s.names->files.push_back(leaf_of(op.kind == StepKind::remove ? op.target : op.source));
      }
      s.action = action_name(p.action);
      s.display = displays[d.index].data();
      s.display_size = static_cast<std::uint8_t>(displays[d.index].size());
      s.alternative = p.alternative;
      s.files = s.names->files;
    }
    if (!d.same_outcome) {
      const RecordOutcome& o = d.outcome();
      s.fails = o.failed;
      if (s.fails) {
        s.names->problem = o.reason;
      } else {
        missing_files(o, s.names->problem);
      }
      s.problem = s.names->problem;
    }
    e.date = d.date;
    e.record = d.index;
    e.display = std::string_view(s.display, s.display_size);
    e.action = s.action;
    e.alternative = s.alternative;
    const ScheduleRecord& r = d.found;
    e.last_rotation.reset();
    e.last_rotation_undated = false;
    if (r.kind == 1 && r.rotation_mode == 1 && r.last_run_or_month != 0) {
      if (form_holds(stamp_form(r.last_run_or_month), d.date)) {
        e.last_rotation = stamp_date(r.last_run_or_month, d.date);
      } else {
        e.last_rotation_undated = true;
      }
    }
    e.files = s.files;
    e.fails = s.fails;
    e.problem = s.problem;
    e.outcome = &d.outcome();
    e.plan = d.plan_number;
    e.plans = d.plans;
    e.same_outcome = d.same_outcome;
    sink(e);
  });
}

}  // namespace kelpday
