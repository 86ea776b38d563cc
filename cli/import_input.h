// The input of kelpday --import, line by line, with bounds: FILE or standard
// input read in blocks, every read checked (a failed read is an error, never
// an end of input), a line longer than kMaxImportLine refused before it is
// parsed, and a UTF-8 byte order mark taken only at the start of the input.
//
//   ImportInput input(read_block);
//   std::string_view line;
//   while (input.next(line) == ImportInput::Next::line) ...
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kelpday {

// A line of a record is under 300 bytes; one longer than this is not a
// record, and reading stops there.
constexpr std::size_t kMaxImportLine = 64 * 1024;

class ImportInput {
 public:
  // Reads up to n bytes into buf: how many (0 at the end), or -1 with the
  // errno value in err.
  using ReadBlock = std::function<long(char* buf, std::size_t n, int& err)>;

  explicit ImportInput(ReadBlock read) : read_(std::move(read)) {}

  enum class Next { line, end, too_long, failed };
  // The next line, without its line feed and without the byte order mark
  // that may open the input. too_long: the line has more than
  // kMaxImportLine bytes; failed: a read failed (error()). Both end the input.
  Next next(std::string_view& line);
  // The number of the line next() gave last, from 1.
  std::size_t line_number() const { return line_number_; }
  // errno of the failed read.
  int error() const { return err_; }

 private:
  bool fill();
  ReadBlock read_;
  std::string buffer_;
  std::size_t start_ = 0;  // where the next line begins in buffer_
  std::size_t line_number_ = 0;
  bool at_end_ = false;
  bool started_ = false;
  int err_ = 0;
};

// The UTF-8 byte order mark.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace kelpday
