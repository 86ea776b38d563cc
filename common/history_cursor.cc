#include "common/history_cursor.h"

#include <cerrno>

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
  blocks_.emplace(file_, end_);
  return true;
}

std::nullopt_t HistoryCursor::read_failed() {
  if (problem_.empty()) problem_ = history_read_failure(file_).message();
  return std::nullopt;
}

std::optional<HistoryLineAt> HistoryCursor::line_from(std::uint64_t start) {
  if (start >= end_) return std::nullopt;
  HistoryLineAt line{start, end_, {}};
  bool too_long = false;
  for (std::uint64_t at = start; at < end_;) {
    const std::string_view bytes = blocks_->from(at);
    if (bytes.empty()) return read_failed();
    const std::size_t lf = bytes.find('\n');
    const std::string_view part = bytes.substr(0, lf);
    too_long = too_long || line.text.size() + part.size() > kHistoryLineMaxBytes;
    if (!too_long) line.text.append(part);
    if (lf != std::string_view::npos) {
      line.next = at + lf + 1;
      break;
    }
    at += bytes.size();
  }
  if (too_long) line.text.clear();
  if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
  return line;
}

std::optional<HistoryLineAt> HistoryCursor::line_before(std::uint64_t next) {
  if (next == 0 || next > end_) return std::nullopt;
  // The line ends with the byte before `next`; it starts after the line end
  // before that one, or at 0. The bytes are read in blocks that end at
  // `next`, so that the line is then taken from the block it was found in.
  for (std::uint64_t to = next, own_end = 1; to > 0; own_end = 0) {
    const std::string_view bytes = blocks_->before(to);
    if (bytes.empty()) return read_failed();
    const std::size_t lf = bytes.substr(0, bytes.size() - own_end).rfind('\n');
    if (lf != std::string_view::npos) return line_from(to - bytes.size() + lf + 1);
    to -= bytes.size();
  }
  return line_from(0);
}

}  // namespace kelpday
