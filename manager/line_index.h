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
#include <deque>
#include <string>

#include "platform/file.h"

namespace kelpday {

constexpr std::size_t kViewerLineMax = 127;  // characters of one line read

class LineIndex {
 public:
  // Reads `file` from its start to its end (a read error ends the pass as
  // the end does). false when memory ran out; the index is then empty.
  bool build(File& file);
  std::size_t size() const { return offsets_.size(); }
  bool empty() const { return offsets_.empty(); }
  std::uint64_t offset(std::size_t line) const { return offsets_[line]; }
  // Releases every offset.
  void clear();

 private:
  std::deque<std::uint64_t> offsets_;
};

// The text of the line that starts at `offset`, as a text-mode line read
// returns it: at most 127 characters, CR LF given as a single line feed.
std::string read_line_at(File& file, std::uint64_t offset);

// The part of a line read that the viewer shows: the text up to a NUL, cut
// at the last control character (codes 0-31; this removes the line feed),
// then cut to `width` characters.
std::string shown_text(std::string line, std::size_t width);

}  // namespace kelpday
