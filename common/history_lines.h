// The lines of the history (KELPDAY.HIS, history_file.h) dated from one day
// to another, read in large blocks and given one at a time as the file holds
// them, without their line ends and without parsing them: the reader of
// entries (read_history) and `kelpday --history` share it.
//
//   HistoryLines lines(since, until);
//   for (std::string_view line; lines.next(line);) {
//     if (!use(line)) lines.pass_over();   // in range but not in the format
//   }
//   const HistoryRead& read = lines.done();
//
// Lines without a date at their start, lines longer than any line a writer
// makes, and a last line cut short are passed over and counted; a line is
// given whatever block boundary it crosses. The history is in date order
// (a writer appends its lines with the time it writes them), so a `since`
// is sought by a binary search over the dated lines: the lines before the
// first one of that day or later are not read, neither given nor counted,
// also when a clock set back dated one of them later.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/history_file.h"
#include "platform/file.h"

namespace kelpday {

class HistoryLines {
 public:
  HistoryLines(const std::optional<CivilDate>& since, const std::optional<CivilDate>& until);

  // The next line dated from `since` to `until` (both included), valid
  // until the next call; false at the end of the file or on a problem.
  bool next(std::string_view& line);
  // Counts the line last given as passed over.
  void pass_over() { ++read_.passed_over; }
  // What the reading found; after next() has returned false.
  const HistoryRead& done() const { return read_; }

  // The size of the blocks the file is read in.
  static constexpr std::size_t kBlock = std::size_t{1} << 20;

 private:
  bool open();
  bool fill();
  std::uint64_t seek_since(std::uint64_t size);

  int from_ = 0;
  int to_ = 0;
  bool opened_ = false;
  bool ended_ = false;
  bool seek_ = false;
  File file_;
  HistoryRead read_;
  std::vector<char> block_;
  std::size_t at_ = 0;     // the next line's start in block_
  std::size_t held_ = 0;   // the bytes block_ holds
  bool skipping_ = false;  // the rest of an overlong line is passed over
};

}  // namespace kelpday
