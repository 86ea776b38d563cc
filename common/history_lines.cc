#include "common/history_lines.h"

#include <cerrno>
#include <cstring>

namespace kelpday {
namespace {

// A binary search stops when the part left is this short, and reads the
// file this much at a time looking for a line's start.
constexpr std::uint64_t kSeekWindow = 1 << 16;
constexpr std::size_t kProbe = 4096;

}  // namespace

HistoryLines::HistoryLines(const std::optional<CivilDate>& since, const std::optional<CivilDate>& until)
    : from_(since ? history_date_key(*since) : 0),
      to_(until ? history_date_key(*until) : 99999999),
      seek_(since.has_value()) {}

bool HistoryLines::open() {
  opened_ = true;
  if (!open_history_file(file_, "rb")) {
    if (file_.error() != ENOENT) {
      read_.present = true;
      read_.problem = file_.failure().message();
    }
    return false;
  }
  read_.present = true;
  block_.resize(kBlock);
  if (seek_) {
    const std::optional<std::uint64_t> size = file_.size();
    if (!size) {
      read_.problem = file_.failure().message();
      return false;
    }
    const std::uint64_t start = seek_since(*size);
    if (!read_.problem.empty() || !file_.seek(start)) {
      if (read_.problem.empty()) read_.problem = file_.failure().message();
      return false;
    }
  }
  return true;
}

// The date key of the first line that starts at or after `pos` and before
// `end` (its start in line_start); -1 for a line without a date, nullopt
// when no line starts there or the file cannot be read (problem set).
std::optional<int> HistoryLines::key_at(std::uint64_t pos, std::uint64_t end, std::uint64_t& line_start) {
  char* bytes = block_.data();
  // A line starts at 0, or after a line end: look from the byte before.
  std::uint64_t at = pos == 0 ? 0 : pos - 1;
  bool found = pos == 0;
  while (!found && at < end) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kProbe, end - at));
    const std::size_t got = file_.seek(at) ? file_.read(bytes, want) : 0;
    if (got == 0) {
      if (file_.error() != 0) read_.problem = file_.failure().message();
      return std::nullopt;
    }
    const void* lf = std::memchr(bytes, '\n', got);
    if (lf == nullptr) {
      at += got;
      continue;
    }
    at += static_cast<std::uint64_t>(static_cast<const char*>(lf) - bytes) + 1;
    found = true;
  }
  if (!found || at >= end) return std::nullopt;
  line_start = at;
  const std::size_t got = file_.seek(at) ? file_.read(bytes, 10) : 0;
  if (got == 0 && file_.error() != 0) {
    read_.problem = file_.failure().message();
    return std::nullopt;
  }
  return history_line_date_key(std::string_view(bytes, got));
}

// A line start before which every dated line is before `since` (in a
// history in date order), found by a binary search.
std::uint64_t HistoryLines::seek_since(std::uint64_t size) {
  std::uint64_t lo = 0, hi = size;
  while (hi - lo > kSeekWindow) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    std::uint64_t start = 0;
    const std::optional<int> key = key_at(mid, hi, start);
    if (!read_.problem.empty()) return 0;
    if (key && *key >= 0 && *key < from_) {
      lo = start;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool HistoryLines::fill() {
  if (at_ > 0) {
    std::memmove(block_.data(), block_.data() + at_, held_ - at_);
    held_ -= at_;
    at_ = 0;
  }
  const std::size_t n = file_.read(block_.data() + held_, block_.size() - held_);
  if (n == 0) {
    if (file_.error() != 0) read_.problem = file_.failure().message();
    return false;
  }
  held_ += n;
  return true;
}

bool HistoryLines::next(std::string_view& line) {
  if (ended_) return false;
  if (!opened_ && !open()) {
    ended_ = true;
    return false;
  }
  for (;;) {
    const char* begin = block_.data() + at_;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', held_ - at_));
    if (lf == nullptr) {
      // A line longer than any is not kept: the rest of it is passed over.
      if (held_ - at_ > kHistoryLineMaxBytes) {
        skipping_ = true;
        at_ = held_;
      }
      if (fill()) continue;
      if (held_ > at_ || skipping_) ++read_.passed_over;  // a last line cut short
      ended_ = true;
      return false;
    }
    std::string_view text(begin, static_cast<std::size_t>(lf - begin));
    at_ += text.size() + 1;
    if (skipping_) {
      skipping_ = false;
      ++read_.passed_over;
      continue;
    }
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const int key = history_line_date_key(text);
    if (key < 0) {
      ++read_.passed_over;
    } else if (key >= from_ && key <= to_) {
      line = text;
      return true;
    }
  }
}

}  // namespace kelpday
