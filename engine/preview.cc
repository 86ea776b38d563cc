#include "engine/preview.h"

#include <unordered_map>

#include "engine/agenda.h"
#include "engine/day_runs.h"
#include "engine/day_stamp.h"
#include "engine/preview_scope.h"
#include "engine/simulated_files.h"

namespace kelpday {

DisplayPreview preview_display_file(const RunSettings& settings,
                                    std::vector<ScheduleRecord> records, const std::string& target,
                                    const CivilDate& first, long days, FileProbe& probe) {
  DisplayPreview preview;
  // Only the records that can change the file, or the files those read,
  // are carried out (preview_scope.h): the rest cannot change what it holds.
  // Their files are all the probe is asked about, so it need not read the
  // rest of large directories.
  const std::string leaf = leaf_name(target);
  const std::string base = leaf.substr(0, leaf.rfind('.'));
  const PreviewScope wider = preview_scope(records, base, true);
  probe.expect_bases(preview_bases(records, wider, base));
  const ProbedFile probed = probe.probe(target);
  if (!probed.unusable.empty()) {
    preview.problem = probed.unusable;
    return preview;
  }
  const ProbedFile in_data = probe.probe(settings.data_path + leaf);
  const bool one_directory = in_data.unusable.empty() && in_data.key == probed.key;
  const PreviewScope scope =
      one_directory ? wider : preview_scope_within(records, wider, base, false);
  preview.named = scope.named;
  const StampForm form = schedule_stamp_form(std::span<const ScheduleRecord>(records));
  std::vector<ScheduleRecord> cut;
  cut.reserve(scope.positions.size());
  for (const std::uint64_t i : scope.positions) cut.push_back(records[i]);
  records.clear();
  records.shrink_to_fit();

  std::unordered_map<std::string, bool> is_target;
  const auto designates = [&](const std::string& name) {
    const auto [it, fresh] = is_target.try_emplace(name, false);
    if (fresh) it->second = probe.probe(name).key == probed.key;
    return it->second;
  };

  SimulatedFiles files(probe);
  if (!cut.empty()) {
    model_days(settings, cut, scope.positions, form, first, days, files, [&](const DayRecord& d) {
      const RecordPlan& p = d.plan();
      for (const Step& s : d.outcome().steps) {
        if (s.kind == StepKind::write_record || s.result != StepResult::planned) continue;
        const bool away = s.kind == StepKind::move && designates(s.source);
        if (!away && !designates(s.target)) continue;
        preview.record = p.index;
        preview.record_name = trimmed_name(p.record.display_name);
        preview.action = away ? "move away" : action_name(p.action);
        preview.on = d.date;
      }
    });
  }
  preview.exists = files.exists(target);
  preview.content = target;
  for (const SimulatedFiles::Change& c : files.changes()) {
    if (!designates(c.target)) continue;
    if (c.content) preview.content = *c.content;
    break;
  }
  if (!preview.exists) preview.content.clear();
  return preview;
}

}  // namespace kelpday
