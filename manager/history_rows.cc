#include "manager/history_rows.h"

#include <utility>

#include "common/history_text.h"
#include "kit/message_window.h"

namespace kelpday {

std::optional<HistoryRows::Entry> HistoryRows::entry_of(const HistoryLineAt& line) const {
  std::string text;
  if (!append_history_text(text, line.text)) return std::nullopt;
  text.pop_back();  // its line end
  return Entry{line.start, line.next, kit::wrap_line(text, width_)};
}

const HistoryRows::Entry* HistoryRows::keep(Entry e) {
  if (kept_.size() >= kKept) kept_.clear();
  const std::uint64_t start = e.start;
  return &(kept_[start] = std::move(e));
}

const HistoryRows::Entry* HistoryRows::entry_at(std::uint64_t start) {
  if (const auto it = kept_.find(start); it != kept_.end()) return &it->second;
  const std::optional<HistoryLineAt> line = cursor_.line_from(start);
  std::optional<Entry> e = line ? entry_of(*line) : std::nullopt;
  return e ? keep(std::move(*e)) : nullptr;
}

const HistoryRows::Entry* HistoryRows::older(std::uint64_t start) {
  for (auto line = cursor_.line_before(start); line; line = cursor_.line_before(line->start)) {
    if (std::optional<Entry> e = entry_of(*line)) return keep(std::move(*e));
  }
  return nullptr;
}

const HistoryRows::Entry* HistoryRows::newer(std::uint64_t next) {
  for (auto line = cursor_.line_from(next); line; line = cursor_.line_from(line->next)) {
    if (std::optional<Entry> e = entry_of(*line)) return keep(std::move(*e));
  }
  return nullptr;
}

void HistoryRows::link(std::uint64_t older, std::uint64_t newer) {
  if (const auto it = kept_.find(older); older != kNoEntry && it != kept_.end())
    it->second.newer = newer;
  if (const auto it = kept_.find(newer); newer != kNoEntry && it != kept_.end())
    it->second.older = older;
}

const HistoryRows::Entry* HistoryRows::older_than(std::uint64_t start) {
  const Entry* e = entry_at(start);
  if (e == nullptr) return nullptr;
  if (e->older == kNoEntry) return nullptr;
  if (e->older != kUnknown) return entry_at(e->older);
  const Entry* o = older(start);
  link(o != nullptr ? o->start : kNoEntry, start);
  return o;
}

const HistoryRows::Entry* HistoryRows::newer_than(std::uint64_t start) {
  const Entry* e = entry_at(start);
  if (e == nullptr) return nullptr;
  if (e->newer == kNoEntry) return nullptr;
  if (e->newer != kUnknown) return entry_at(e->newer);
  const Entry* n = newer(e->next);
  link(start, n != nullptr ? n->start : kNoEntry);
  return n;
}

std::optional<RowPos> HistoryRows::first() {
  if (!first_) {
    const Entry* e = older(cursor_.end());
    first_ = e ? std::optional<RowPos>(RowPos{e->start, 0}) : std::nullopt;
  }
  return *first_;
}

std::optional<RowPos> HistoryRows::last() {
  if (!last_) {
    const Entry* e = newer(0);
    last_ = e ? std::optional<RowPos>(RowPos{e->start, e->rows.size() - 1}) : std::nullopt;
  }
  return *last_;
}

std::optional<RowPos> HistoryRows::next(const RowPos& row) {
  const Entry* e = entry_at(row.at);
  if (e == nullptr) return std::nullopt;
  if (row.part + 1 < e->rows.size()) return RowPos{row.at, row.part + 1};
  const Entry* o = older_than(row.at);
  if (o == nullptr) return std::nullopt;
  return RowPos{o->start, 0};
}

std::optional<RowPos> HistoryRows::prev(const RowPos& row) {
  if (row.part > 0) return RowPos{row.at, row.part - 1};
  const Entry* n = newer_than(row.at);
  if (n == nullptr) return std::nullopt;
  return RowPos{n->start, n->rows.size() - 1};
}

std::string HistoryRows::text(const RowPos& row) {
  const Entry* e = entry_at(row.at);
  if (e == nullptr || row.part >= e->rows.size()) return {};
  return e->rows[row.part];
}

}  // namespace kelpday
