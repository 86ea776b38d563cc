// The bytes of an open history (KELPDAY.HIS, history_file.h) read by where
// they are, through one block-sized buffer: the bytes from an offset on,
// the bytes before one, and where the next line starts. Pruning, the
// binary search of a `since` (history_lines.h) and the History window's
// cursor (history_cursor.h) read the file with it, so that their memory is
// one block however long the history, and bytes the block holds are not
// read again.
//
//   HistoryBlocks in(file, end);
//   const std::optional<std::uint64_t> start = in.next_line(pos);
//   const std::string_view head = in.from(*start, 10);  // empty: failed()
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/io_failure.h"

namespace kelpday {

class HistoryBlocks {
 public:
  // The size of the blocks the file is read in.
  static constexpr std::size_t kBlock = std::size_t{1} << 16;

  // Reads the file's first `end` bytes.
  HistoryBlocks(File& file, std::uint64_t end) : file_(file), end_(end), block_(kBlock) {}

  // The bytes from `pos` on that the block holds: at least `want` of them
  // (fewer only at the end); empty at the end or on a read error (failed()).
  std::string_view from(std::uint64_t pos, std::size_t want = 1);
  // The bytes before `pos` that the block holds, at least one; empty at 0
  // or on a read error (failed()).
  std::string_view before(std::uint64_t pos);
  // The offset after the first line end at or after `pos`; the end when
  // there is none, nullopt on a read error.
  std::optional<std::uint64_t> next_line(std::uint64_t pos);
  // Whether a read failed.
  bool failed() const { return failed_; }

 private:
  File& file_;
  std::uint64_t end_;
  std::vector<char> block_;
  std::uint64_t start_ = 0;  // where the bytes the block holds start
  std::size_t held_ = 0;
  bool failed_ = false;
};

// Why a read of the history stopped: the file's failure, or its end before
// the size it had ("cut short while it was read").
IoFailure history_read_failure(const File& file);

}  // namespace kelpday
