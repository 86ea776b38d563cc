// Test fixture: a full disk without a disk. While a ScopedFileSizeLimit
// lives, no regular file of the process can grow past a length: a write that
// would cross it writes what fits and the next one fails (EFBIG, where a full
// disk says ENOSPC). SIGXFSZ, which would end the process, is ignored for the
// scope.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

namespace kelpday::testing {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(std::uint64_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int) = SIG_DFL;
};

}  // namespace kelpday::testing
