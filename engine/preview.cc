/*
 * Finds which file's content a display file ends up with by modelling the days on SimulatedFiles.
 * The target is probed first, and an unusable name ends the work. Then the records that may touch
 * it are picked by name, the days are modelled with a callback that notes the last step touching
 * it, and the net changes left in the simulation give the content. Spellings are matched by the
 * probe's key, so two names of one file count as one.
 */
#include "engine/preview.h"

#include <unordered_map>
#include <unordered_set>

#include "engine/agenda.h"
#include "engine/day_runs.h"
#include "engine/simulated_files.h"

namespace kelpday {
namespace {

// Folds only a to z, so other bytes must match exactly and the locale has no say.
bool same_ascii_text(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

DisplayPreview preview_display_file(const RunSettings& settings,
                                    std::vector<ScheduleRecord> records,
                                    const std::string& target, const CivilDate& first, long days,
                                    FileProbe& probe) {
  DisplayPreview preview;
  const ProbedFile probed = probe.probe(target);
  if (!probed.unusable.empty()) {
    preview.problem = probed.unusable;
    return preview;
  }
  // Records that may write the file: those of its base name, and moves of
  // that source name (which take it away where display and data directory
  // are one). The steps of those are compared with it by the file they
  // designate.
  const std::string base = leaf_name(target).substr(0, leaf_name(target).rfind('.'));
  // Indices into `records`, which the callback below looks up by the plan's index.
  std::unordered_set<std::uint64_t> candidates;
  for (std::uint64_t i = 0; i < records.size(); ++i) {
    const ScheduleRecord& r = records[i];
    if (same_ascii_text(trimmed_name(r.display_name), base)) {
      candidates.insert(i);
      preview.named = true;
    } else if (r.kind == 2 && same_ascii_text(trimmed_name(r.source_name), base)) {
      candidates.insert(i);
    }
  }
  // Answers by spelling: a name is probed when first met, and its later steps reuse the result.
  std::unordered_map<std::string, bool> is_target;
  const auto designates = [&](const std::string& name) {
    const auto [it, fresh] = is_target.try_emplace(name, false);
    if (fresh) it->second = probe.probe(name).key == probed.key;
    return it->second;
  };

  SimulatedFiles files(probe);
  if (!candidates.empty()) {
    model_days(settings, records, first, days, files,
               [&](const CivilDate& date, const RecordPlan& p, const RecordOutcome& o) {
                 if (candidates.count(p.index) == 0) return;
                 for (const Step& s : o.steps) {
                   // A step the model did not foresee as planned left the target as it was.
                   if (s.kind == StepKind::write_record || s.result != StepResult::planned) continue;
                   // The source is tested first, so a move that takes the target away is told as
                   // that.
                   const bool away = s.kind == StepKind::move && designates(s.source);
                   if (!away && !designates(s.target)) continue;
                   // Each later match overwrites these fields, so the last one stays.
                   preview.record = p.index;
                   preview.record_name = trimmed_name(p.record.display_name);
                   preview.action = away ? "move away" : action_name(p.action);
                   preview.on = date;
                 }
               });
  }

  preview.exists = files.exists(target);
  // A file that no change touches holds its own content; a change with content replaces this name.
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
