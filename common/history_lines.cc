#include "common/history_lines.h"

#include <cerrno>
#include <cstring>

#include "common/history_blocks.h"

namespace kelpday {
namespace {

// A binary search stops when the part left is this short.
constexpr std::uint64_t kSeekWindow = 1 << 16;

}  // namespace

HistoryLines::HistoryLines(const std::optional<CivilDate>& since,
                           const std::optional<CivilDate>& until)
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

// A line start before which every dated line is before `since` (in a
// history in date order), found by a binary search: each step looks at the
// first line that starts in the second half of the part left.
std::uint64_t HistoryLines::seek_since(std::uint64_t size) {
  HistoryBlocks in(file_, size);
  std::uint64_t lo = 0, hi = size;
  while (hi - lo > kSeekWindow) {
    const std::uint64_t mid = lo + (hi - lo) / 2;
    // A line starts after a line end: look from the byte before mid.
    const std::optional<std::uint64_t> start = in.next_line(mid - 1);
    const std::string_view head = start && *start < hi ? in.from(*start, 10) : std::string_view();
    if (in.failed()) {
      // A file cut short since its size was taken is read from `lo`.
      if (file_.error() != 0) read_.problem = file_.failure().message();
      return lo;
    }
    const int key = history_line_date_key(head);
    if (key >= 0 && key < from_) {
      lo = *start;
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
    // A line longer than any is passed over wherever its end falls, at
    // the end of the block or within it.
    if (skipping_ || text.size() > kHistoryLineMaxBytes) {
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
