#include "engine/agenda.h"

#include <string_view>

#include "engine/day_runs.h"
#include "engine/day_stamp.h"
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

std::string_view leaf_of(std::string_view dos_name) {
  const std::size_t sep = dos_name.find_last_of("\\/:");
  return sep == std::string_view::npos ? dos_name : dos_name.substr(sep + 1);
}

}  // namespace

std::string leaf_name(const std::string& dos_name) { return std::string(leaf_of(dos_name)); }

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
  SimulatedFiles files(probe);
  AgendaEntry e;
  std::vector<std::string> displays(records.size());
  model_days(settings, records, from, days, files,
             [&](const CivilDate& date, const RecordPlan& p, const RecordOutcome& o) {
               e.date = date;
               e.record = p.index;
               std::string& display = displays[p.index];
               if (display.empty()) display = trimmed_name(p.record.display_name);
               e.display = display;
               e.action = action_name(p.action);
               e.alternative = p.alternative;
               const ScheduleRecord& r = p.record;
               if (r.kind == 1 && r.rotation_mode == 1 && r.last_run_or_month != 0) {
                 e.last_rotation = stamp_date(r.last_run_or_month, date);
               } else {
                 e.last_rotation.reset();
               }
               e.files.resize(p.ops.size());
               for (std::size_t k = 0; k < p.ops.size(); ++k) {
                 const FileOp& op = p.ops[k];
                 e.files[k].assign(leaf_of(op.kind == StepKind::remove ? op.target : op.source));
               }
               e.fails = o.failed;
               e.problem = o.failed ? o.reason : missing_files(o);
               e.outcome = &o;
               sink(e);
             });
}

}  // namespace kelpday
