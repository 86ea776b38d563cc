#include "engine/preview_scope.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/planner.h"

namespace kelpday {
namespace {

// A file family of the cut: a directory ('D' display, 'S' data) and a base
// name folded to upper case, as DOS folds it.
std::string family(char directory, std::string_view base) {
  std::string key(1, directory);
  for (const char c : base) key += c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return key;
}

}  // namespace

PreviewScope preview_scope(std::span<const ScheduleRecord> records, std::string_view base,
                           bool one_directory) {
  PreviewScope scope;
  const char data_dir = one_directory ? 'D' : 'S';
  // Each record by the family it writes and, for a move, the one it takes away.
  std::unordered_multimap<std::string, std::uint64_t> by_family;
  std::vector<std::string> writes(records.size()), reads(records.size());
  const std::string target = family('D', base);
  for (std::uint64_t i = 0; i < records.size(); ++i) {
    const ScheduleRecord& r = records[i];
    writes[i] = family('D', trimmed_name(r.display_name));
    if (writes[i] == target) scope.named = true;
    if (r.kind < 1 || r.kind > 4) {
      writes[i].clear();
      continue;
    }
    by_family.emplace(writes[i], i);
    if (r.kind == 4) continue;
    reads[i] = family(data_dir, trimmed_name(r.source_name));
    if (r.kind == 2) by_family.emplace(reads[i], i);
  }
  std::vector<std::string> pending{target};
  std::unordered_set<std::string> families{target};
  std::vector<bool> in(records.size(), false);
  while (!pending.empty()) {
    const std::string f = std::move(pending.back());
    pending.pop_back();
    const auto [from, to] = by_family.equal_range(f);
    for (auto it = from; it != to; ++it) {
      const std::uint64_t i = it->second;
      if (in[i]) continue;
      in[i] = true;
      for (const std::string* g : {&writes[i], &reads[i]}) {
        if (!g->empty() && families.insert(*g).second) pending.push_back(*g);
      }
    }
  }
  for (std::uint64_t i = 0; i < records.size(); ++i) {
    if (in[i]) scope.positions.push_back(i);
  }
  return scope;
}

PreviewScope preview_scope_within(std::span<const ScheduleRecord> records,
                                  const PreviewScope& wider, std::string_view base,
                                  bool one_directory) {
  std::vector<ScheduleRecord> taken;
  taken.reserve(wider.positions.size());
  for (const std::uint64_t i : wider.positions) taken.push_back(records[i]);
  PreviewScope scope = preview_scope(taken, base, one_directory);
  for (std::uint64_t& i : scope.positions) i = wider.positions[i];
  scope.named = wider.named;
  return scope;
}

std::vector<std::string> preview_bases(std::span<const ScheduleRecord> records,
                                       const PreviewScope& scope, std::string_view base) {
  std::vector<std::string> bases{std::string(base)};
  for (const std::uint64_t i : scope.positions) {
    const ScheduleRecord& r = records[i];
    bases.push_back(trimmed_name(r.display_name));
    if (r.kind != 4) bases.push_back(trimmed_name(r.source_name));
  }
  return bases;
}

}  // namespace kelpday
