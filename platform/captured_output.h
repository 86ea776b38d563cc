// Test fixture: a stream that a program writes its output or its errors to,
// and the text written so far.
//
//   CapturedOutput out;
//   run_pack(out.stream(), stderr);
//   EXPECT_EQ(out.text(), "KDYPACK - Packs KELPDAY Data File.\n");
#pragma once

#include <cstdio>
#include <string>

namespace kelpday::testing {

class CapturedOutput {
 public:
  CapturedOutput() : file_(std::tmpfile()) {}
  ~CapturedOutput() {
    if (file_ != nullptr) std::fclose(file_);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;

  std::FILE* stream() const { return file_; }
  std::string text() const {
    std::string s;
    if (file_ == nullptr) return s;
    std::fflush(file_);
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) s += static_cast<char>(c);
    return s;
  }

 private:
  std::FILE* file_;
};

}  // namespace kelpday::testing
