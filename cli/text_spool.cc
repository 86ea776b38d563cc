#include "cli/text_spool.h"

namespace kelpday {

TextSpool::Buffer::~Buffer() {
  // A temporary file: nothing of it is kept, so its close has nothing to fail.
  if (file_ != nullptr) (void)std::fclose(file_);
}

bool TextSpool::Buffer::to_file() {
  if (file_ == nullptr && !no_file_) {
    file_ = std::tmpfile();
    no_file_ = file_ == nullptr;
  }
  return file_ != nullptr;
}

TextSpool::Buffer::int_type TextSpool::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize TextSpool::Buffer::xsputn(const char* s, std::streamsize n) {
  if (!to_file()) {
    memory_.append(s, static_cast<std::size_t>(n));
    return n;
  }
  return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), file_));
}

void TextSpool::Buffer::tell(std::ostream& out) {
  out << memory_;
  if (file_ != nullptr) {
    // The text ends where the writes are: the file is written again from
    // its start after each tell or drop, and never made shorter. Text that
    // could not be written to it is lost: `out` is told so.
    if (std::fflush(file_) != 0) out.setstate(std::ios::badbit);
    long left = std::ftell(file_);
    std::rewind(file_);
    char block[65536];
    while (left > 0) {
      const std::size_t want =
          left < static_cast<long>(sizeof block) ? static_cast<std::size_t>(left) : sizeof block;
      const std::size_t got = std::fread(block, 1, want, file_);
      if (got == 0) break;
      out.write(block, static_cast<std::streamsize>(got));
      left -= static_cast<long>(got);
    }
  }
  drop();
}

void TextSpool::Buffer::drop() {
  memory_.clear();
  if (file_ == nullptr) return;
  // What is dropped is not read again: a failed write of it loses nothing.
  (void)std::fflush(file_);
  std::rewind(file_);
}

void TextSpool::tell(std::ostream& out) {
  buffer_.tell(out);
  stream_.clear();
}

void TextSpool::drop() {
  buffer_.drop();
  stream_.clear();
}

}  // namespace kelpday
