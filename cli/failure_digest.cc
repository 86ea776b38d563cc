#include "cli/failure_digest.h"

#include <algorithm>

#include "common/history_file.h"

namespace kelpday {

std::string failure_cause(const std::string& failure) {
  const std::size_t at = failure.rfind(": ");
  return at == std::string::npos ? failure : failure.substr(at + 2);
}

void FailureDigest::Days::add(const std::string& day) {
  if (count++ == 0) {
    first = last = day;
    return;
  }
  // ISO dates order as text.
  first = std::min(first, day);
  last = std::max(last, day);
}

void FailureDigest::Days::add(const Days& other) {
  if (other.count == 0) return;
  if (count == 0) {
    *this = other;
    return;
  }
  first = std::min(first, other.first);
  last = std::max(last, other.last);
  count += other.count;
}

void FailureDigest::mark(std::uint64_t index, std::uint8_t bits) {
  if (index >= marks_.size()) marks_.resize(index + 1, 0);
  std::uint8_t& m = marks_[index];
  const bool held = (bits & (kHeldDue | kHeldFailed)) != 0;
  if (held && (m & (kHeldDue | kHeldFailed)) == 0) held_marked_.push_back(index);
  if ((bits & kDue) != 0 && (m & kDue) == 0) ++due_;
  if ((bits & kFailed) != 0 && (m & kFailed) == 0) ++failed_;
  m |= bits;
}

void FailureDigest::due(std::uint64_t index, bool held) { mark(index, held ? kHeldDue : kDue); }

void FailureDigest::failed(std::uint64_t index, const std::string& day, const std::string& label,
                           const std::string& failure, bool held) {
  mark(index, held ? kHeldFailed : kFailed);
  std::string key = label;
  key += '\n';
  key += failure;
  auto [it, fresh] = by_key_.try_emplace(std::move(key), entries_.size());
  if (fresh) entries_.push_back(Entry{label, failure, {}, {}});
  Entry& e = entries_[it->second];
  if (!held) {
    e.kept.add(day);
    return;
  }
  if (e.held.count == 0) held_touched_.push_back(it->second);
  e.held.add(day);
}

void FailureDigest::keep() {
  for (const std::size_t i : held_touched_) {
    entries_[i].kept.add(entries_[i].held);
    entries_[i].held = {};
  }
  held_touched_.clear();
  for (const std::uint64_t index : held_marked_) {
    const std::uint8_t m = marks_[index];
    marks_[index] = static_cast<std::uint8_t>(m & (kDue | kFailed));
    mark(index, static_cast<std::uint8_t>(((m & kHeldDue) != 0 ? kDue : 0) |
                                          ((m & kHeldFailed) != 0 ? kFailed : 0)));
  }
  held_marked_.clear();
  kept_entries_ = entries_.size();
}

void FailureDigest::drop() {
  for (const std::size_t i : held_touched_) entries_[i].held = {};
  held_touched_.clear();
  for (const std::uint64_t index : held_marked_) {
    marks_[index] = static_cast<std::uint8_t>(marks_[index] & (kDue | kFailed));
  }
  held_marked_.clear();
  // The entries that only the dropped days made go; the rest keep their order.
  const auto gone = [](const Entry& e) { return e.kept.count == 0; };
  if (std::none_of(entries_.begin() + static_cast<std::ptrdiff_t>(kept_entries_), entries_.end(),
                   gone)) {
    return;
  }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), gone), entries_.end());
  by_key_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    by_key_.emplace(entries_[i].label + '\n' + entries_[i].failure, i);
  }
  kept_entries_ = entries_.size();
}

std::string FailureDigest::line(const Entry& e) const {
  std::string text = "kelpday: ";
  if (e.kept.count == 1 && e.kept.first != today_) text += e.kept.first + ": ";
  text += e.label + ": " + e.failure;
  if (e.kept.count > 1) {
    text += " (on " + std::to_string(e.kept.count) + " days, " + e.kept.first + " to " +
            e.kept.last + ")";
  }
  return text + "\n";
}

void FailureDigest::tell(std::ostream& err) const {
  std::unordered_map<std::string, std::size_t> shown_of_cause;
  std::vector<std::pair<std::string, std::uint64_t>> more;  // by cause, in the order met
  std::unordered_map<std::string, std::size_t> more_at;
  std::size_t shown = 0;
  std::uint64_t others = 0;  // of causes that have no line shown
  std::string text;
  for (const Entry& e : entries_) {
    if (e.kept.count == 0) continue;
    const std::string cause = failure_cause(e.failure);
    std::size_t& of_cause = shown_of_cause[cause];
    if (of_cause < kShownPerCause && shown < kShownFailures) {
      text += line(e);
      ++of_cause;
      ++shown;
    } else if (of_cause > 0) {
      const auto [at, fresh] = more_at.try_emplace(cause, more.size());
      if (fresh) more.emplace_back(cause, 0);
      ++more[at->second].second;
    } else {
      ++others;
    }
  }
  const std::string see = std::string(" (see ") + kHistoryFileName + ")\n";
  for (const auto& [cause, count] : more) {
    text += "kelpday: " + std::to_string(count) + " more failed the same way: " + cause + see;
  }
  if (others > 0) {
    text += "kelpday: " + std::to_string(others) + " more failed for other reasons" + see;
  }
  // One write: a journal or a pipe gets the lines whole. None at all when
  // there is nothing to tell: a write to standard error flushes standard
  // output first.
  if (!text.empty()) err << text;
}

std::string FailureDigest::totals_line() const {
  const std::string records = due_ == 1 ? " record" : " records";
  if (failed_ == 0) return "kelpday: " + std::to_string(due_) + records + " due, none failed";
  return "kelpday: " + std::to_string(failed_) + " of " + std::to_string(due_) + records +
         " failed (see " + kHistoryFileName + ")";
}

}  // namespace kelpday
