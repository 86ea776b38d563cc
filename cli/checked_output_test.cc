#include "cli/checked_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <streambuf>

namespace kelpday {
namespace {

// A stream that takes `room` bytes, then fails as a full disk does.
class FullBuffer : public std::streambuf {
 public:
  explicit FullBuffer(std::size_t room) : room_(room) {}
  std::string taken;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto fits = static_cast<std::streamsize>(std::min<std::size_t>(room_, n));
    taken.append(s, static_cast<std::size_t>(fits));
    room_ -= static_cast<std::size_t>(fits);
    if (fits < n) errno = ENOSPC;
    return fits;
  }

 private:
  std::size_t room_;
};

TEST(CheckedOutput, KeepsTheReasonOfTheFirstFailure) {
  FullBuffer buffer(4);
  std::ostream out(&buffer);
  CheckedOutput output(out);
  EXPECT_TRUE(output.write("abc"));
  EXPECT_FALSE(output.write("def"));
  errno = EBADF;  // what the system says later is not the reason
  EXPECT_FALSE(output.write("ghi"));
  EXPECT_FALSE(output.flush());
  EXPECT_FALSE(output.ok());
  EXPECT_EQ(buffer.taken, "abcd");
  EXPECT_EQ(output.failure(), "write error: standard output: No space left on device");
}

TEST(CheckedOutput, AStreamThatTakesAllIsOk) {
  std::ostringstream out;
  CheckedOutput output(out);
  EXPECT_TRUE(output.write("abc"));
  EXPECT_TRUE(output.write(""));
  EXPECT_TRUE(output.flush());
  EXPECT_EQ(out.str(), "abc");
  EXPECT_EQ(output.reason(), "");
}

TEST(CheckedOutput, NoReasonGivenIsNoneSaid) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  CheckedOutput output(out);
  errno = 0;
  EXPECT_FALSE(output.write("x"));
  EXPECT_EQ(output.failure(), "write error: standard output");
}

}  // namespace
}  // namespace kelpday
