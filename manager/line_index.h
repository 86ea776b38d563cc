// The reading pass of the file viewer: where each line of a text file starts.
//
// A line is what one text-mode line read with a buffer of 128 bytes gives:
// at most 127 characters, up to and including the line feed, a carriage
// return before the line feed counting as part of the line end (DOS text
// mode). A longer line of the file so becomes several lines of 127
// characters. Only the offsets are kept, never the text: the viewer reads a
// line again from its offset each time it shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"

namespace kelpday {

constexpr std::size_t kViewerLineMax = 127;  // characters of one line read

class LineIndex {
 public:
  // Reads `file` from its start to its end (a read error ends the pass as
  // the end does). false when memory ran out; the index is then empty.
  bool build(File& file);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint64_t offset(std::size_t line) const {
    const Chunk& c = *chunks_[line >> kChunkBits];
    const std::size_t i = line & (kChunkSize - 1);
    return c.base[i >> kGroupBits] + c.delta[i];
  }
  // Releases every offset.
  void clear();

 private:
  // Offsets live in fixed chunks, nothing copied as the index grows. A line
  // takes at most 128 bytes of the file, so the lines of a group of 512
  // span less than 64 KiB: each group keeps its first offset, each line its
  // 16-bit distance from it, about 2 bytes a line.
  static constexpr std::size_t kGroupBits = 9;
  static constexpr std::size_t kChunkBits = 16;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
  static_assert(((std::size_t{1} << kGroupBits) - 1) * (kViewerLineMax + 1) <= 0xffff);
  struct Chunk {
    std::uint64_t base[kChunkSize >> kGroupBits];
    std::uint16_t delta[kChunkSize];
  };
  void push(std::uint64_t offset) {
    if ((fill_ & ((std::size_t{1} << kGroupBits) - 1)) == 0) start_group(offset);
    chunk_->delta[fill_++] = static_cast<std::uint16_t>(offset - base_);
    ++size_;
  }
  // A new group of lines, in a new chunk when the last one is full.
  void start_group(std::uint64_t offset);
  // The line feed at `lf` ends the line that starts at `start`, after the
  // pieces of 127 characters before it when the line is longer.
  void end_line(std::uint64_t& start, std::uint64_t lf, bool cr_before) {
    while (lf - start - (cr_before ? 1 : 0) + 1 > kViewerLineMax) {
      push(start);
      start += kViewerLineMax;
    }
    push(start);
    start = lf + 1;
  }
  std::vector<std::unique_ptr<Chunk>> chunks_;
  Chunk* chunk_ = nullptr;
  std::uint64_t base_ = 0;
  std::size_t fill_ = kChunkSize;
  std::size_t size_ = 0;
};

// The text of the line that starts at `offset`, as a text-mode line read
// returns it: at most 127 characters, CR LF given as a single line feed.
std::string read_line_at(File& file, std::uint64_t offset);

// The part of a line read that the viewer shows: the text up to a NUL, cut
// at the last control character (codes 0-31; this removes the line feed),
// then cut to `width` characters.
std::string shown_text(std::string line, std::size_t width);

}  // namespace kelpday
