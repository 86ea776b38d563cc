/*
 * Cuts the blocks that read_ delivers into lines within one buffer: next() looks for a line feed
 * from start_ on and calls fill() only when the unread bytes hold none. The line handed out is a
 * view into buffer_, good only until the following call of next(), which may move those bytes.
 */
#include "cli/import_input.h"

namespace kelpday {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

bool ImportInput::fill() {
  // What is consumed goes first, so the buffer holds at most one line and
  // one block.
  buffer_.erase(0, start_);
  start_ = 0;
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kBlock);
  int err = 0;
  const long got = read_(buffer_.data() + had, kBlock, err);
  buffer_.resize(had + (got > 0 ? static_cast<std::size_t>(got) : 0));
  if (got < 0) {
    err_ = err;
    return false;
  }
  if (got == 0) at_end_ = true;
  return true;
}

ImportInput::Next ImportInput::next(std::string_view& line) {
  if (err_ != 0) return Next::failed;
  std::size_t searched = 0;
  for (;;) {
    const std::size_t end = buffer_.find('\n', start_ + searched);
    if (end != std::string::npos || at_end_) {
      const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
      // An input that ends in a line feed gives no extra empty line: "a\n" gives "a", then the
      // end.
      if (stop == start_ && end == std::string::npos) return Next::end;
      ++line_number_;
      if (stop - start_ > kMaxImportLine) return Next::too_long;
      line = std::string_view(buffer_).substr(start_, stop - start_);
      start_ = end == std::string::npos ? stop : end + 1;
      if (!started_) {
        started_ = true;
        if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
      }
      return Next::line;
    }
    // Only the new bytes are searched after the next fill(). The count runs from start_, as fill()
    // moves the line to the front.
    searched = buffer_.size() - start_;
    if (searched > kMaxImportLine) {
      ++line_number_;
      return Next::too_long;
    }
    if (!fill()) return Next::failed;
  }
}

}  // namespace kelpday
