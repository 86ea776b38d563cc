#include "platform/fd_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace kelpday {
namespace {

// put_all over a fake put that answers each call from a script: a count
// written, or -1 with an errno. Each case: the script, what gets written.
TEST(FdWrite, PutAllStopsOnAWriteOfNothingOrAFailure) {
  struct Answer {
    ssize_t n;
    int err;
  };
  struct Case {
    const char* what;
    std::vector<Answer> script;
    std::size_t written;
    int err;  // 0: all written
  };
  const Case cases[] = {
      {"one write", {{10, 0}}, 10, 0},
      {"short writes", {{3, 0}, {3, 0}, {4, 0}}, 10, 0},
      {"interrupted, then on", {{-1, EINTR}, {10, 0}}, 10, 0},
      {"a write of nothing", {{4, 0}, {0, 0}}, 4, ENOSPC},
      {"a failure", {{6, 0}, {-1, EIO}}, 6, EIO},
  };
  const std::string bytes = "0123456789";
  for (const Case& c : cases) {
    std::size_t call = 0;
    std::string out;
    int err = 0;
    const std::size_t done = fd_write_detail::put_all(
        bytes.data(), bytes.size(), err,
        [&](const unsigned char* p, std::size_t count, std::size_t before) -> ssize_t {
          EXPECT_EQ(before, out.size()) << c.what;
          // A script that runs out ends the case as a failure, never a spin.
          if (call >= c.script.size()) {
            ADD_FAILURE() << c.what << ": called again after the script";
            errno = EFAULT;
            return -1;
          }
          const Answer a = c.script[call++];
          if (a.n < 0) {
            errno = a.err;
            return -1;
          }
          out.append(reinterpret_cast<const char*>(p), std::min<std::size_t>(count, a.n));
          return a.n;
        });
    EXPECT_EQ(done, c.written) << c.what;
    EXPECT_EQ(out, bytes.substr(0, c.written)) << c.what;
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_EQ(call, c.script.size()) << c.what;
  }
}

}  // namespace
}  // namespace kelpday
