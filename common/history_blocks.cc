#include "common/history_blocks.h"

#include <algorithm>

#include "common/history_file.h"

namespace kelpday {

std::string_view HistoryBlocks::from(std::uint64_t pos, std::size_t want) {
  if (pos >= end_) return {};
  const std::uint64_t left = end_ - pos;
  const std::size_t need = static_cast<std::size_t>(std::min<std::uint64_t>(want, left));
  if (pos < start_ || pos + need > start_ + held_) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, left));
    held_ = file_.seek(pos) ? file_.read(block_.data(), n) : 0;
    start_ = pos;
    // A file that ends early (cut by someone else) is a failure too.
    if (held_ < need) {
      failed_ = true;
      return {};
    }
  }
  return {block_.data() + (pos - start_), static_cast<std::size_t>(start_ + held_ - pos)};
}

std::string_view HistoryBlocks::before(std::uint64_t pos) {
  if (pos == 0 || pos > end_) return {};
  if (pos <= start_ || pos > start_ + held_) {
    // The block that ends at `pos`.
    const std::uint64_t first = pos > kBlock ? pos - kBlock : 0;
    const auto n = static_cast<std::size_t>(pos - first);
    held_ = file_.seek(first) ? file_.read(block_.data(), n) : 0;
    start_ = first;
    if (held_ < n) {
      failed_ = true;
      return {};
    }
  }
  return {block_.data(), static_cast<std::size_t>(pos - start_)};
}

std::optional<std::uint64_t> HistoryBlocks::next_line(std::uint64_t pos) {
  while (pos < end_) {
    const std::string_view bytes = from(pos);
    if (bytes.empty()) return std::nullopt;
    const std::size_t lf = bytes.find('\n');
    if (lf != std::string_view::npos) return pos + lf + 1;
    pos += bytes.size();
  }
  return end_;
}

IoFailure history_read_failure(const File& file) {
  if (file.error() != 0) return file.failure();
  return IoFailure{kHistoryFileName, 0, "cut short while it was read"};
}

}  // namespace kelpday
