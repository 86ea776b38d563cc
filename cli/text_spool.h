// Text that waits to be told: an output stream whose bytes go to an
// unnamed temporary file (std::tmpfile, made at the first byte), so that
// what a catch-up tells of hundreds of days before they stand costs no
// memory. tell() copies it to the stream it was meant for and empties it;
// drop() empties it.
//
//   TextSpool days;
//   RunReport report(days.stream(), ...);
//   ...
//   days.tell(std::cout);   // once the days stand
//
// Where no temporary file can be made the text waits in memory.
#pragma once

#include <cstdio>
#include <ostream>
#include <streambuf>
#include <string>

namespace kelpday {

class TextSpool {
 public:
  TextSpool() : stream_(&buffer_) {}
  TextSpool(const TextSpool&) = delete;
  TextSpool& operator=(const TextSpool&) = delete;

  std::ostream& stream() { return stream_; }
  // The text so far onto `out`, then empty.
  void tell(std::ostream& out);
  void drop();

 private:
  class Buffer : public std::streambuf {
   public:
    Buffer() = default;
    ~Buffer() override;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    void tell(std::ostream& out);
    void drop();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    bool to_file();
    std::FILE* file_ = nullptr;
    bool no_file_ = false;  // tmpfile failed: the text waits in memory_
    std::string memory_;
  };
  Buffer buffer_;
  std::ostream stream_;
};

}  // namespace kelpday
