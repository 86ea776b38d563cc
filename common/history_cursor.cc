#include "common/history_cursor.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/history_file.h"

namespace kelpday {

bool HistoryCursor::open() {
  if (!open_history_file(file_, "rb")) {
    present_ = file_.error() != ENOENT;
    if (present_) problem_ = file_.failure().message();
    return false;
  }
  present_ = true;
  const std::optional<std::uint64_t> size = file_.size();
  const std::optional<HistoryEnd> end = size ? find_history_end(file_, *size) : std::nullopt;
  if (!end) {
    problem_ = file_.failure().message();
    return false;
  }
  end_ = end->whole;
  block_.resize(kBlock);
  return true;
}

std::size_t HistoryCursor::read_at(std::uint64_t pos, std::size_t want) {
  want = static_cast<std::size_t>(std::min<std::uint64_t>(want, end_ - pos));
  const std::size_t got = file_.seek(pos) ? file_.read(block_.data(), want) : 0;
  if (got == 0 && problem_.empty()) {
    problem_ = file_.error() != 0 ? file_.failure().message()
                                  : std::string(kHistoryFileName) + ": cut short while it was read";
  }
  return got;
}

std::optional<HistoryLineAt> HistoryCursor::line_from(std::uint64_t start) {
  if (start >= end_) return std::nullopt;
  HistoryLineAt line{start, end_, {}};
  bool too_long = false;
  for (std::uint64_t at = start; at < end_;) {
    const std::size_t got = read_at(at, kBlock);
    if (got == 0) return std::nullopt;
    const auto* lf = static_cast<const char*>(std::memchr(block_.data(), '\n', got));
    const std::size_t take = lf != nullptr ? static_cast<std::size_t>(lf - block_.data()) : got;
    too_long = too_long || line.text.size() + take > kHistoryLineMaxBytes;
    if (!too_long) line.text.append(block_.data(), take);
    if (lf != nullptr) {
      line.next = at + take + 1;
      break;
    }
    at += got;
  }
  if (too_long) line.text.clear();
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  return line;
}

std::optional<HistoryLineAt> HistoryCursor::line_before(std::uint64_t next) {
  if (next == 0 || next > end_) return std::nullopt;
  // The line takes the byte before `next` (its line end); it starts after
  // the line end before that, or at 0.
  std::uint64_t start = 0;
  for (std::uint64_t to = next - 1; to > 0;) {
    const std::uint64_t from = to > kBlock ? to - kBlock : 0;
    const std::size_t got = read_at(from, static_cast<std::size_t>(to - from));
    if (got == 0) return std::nullopt;
    const void* lf = ::memrchr(block_.data(), '\n', got);
    if (lf != nullptr) {
      start = from + static_cast<std::uint64_t>(static_cast<const char*>(lf) - block_.data()) + 1;
      break;
    }
    to = from;
  }
  return line_from(start);
}

}  // namespace kelpday
