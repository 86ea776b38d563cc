// Writing a whole buffer to a POSIX file descriptor, for the file and the
// printer services.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace kelpday {

// Writes until all n bytes are out, a write fails or writes nothing.
// Returns the count written; on a shortfall err holds the reason (ENOSPC
// for a write that wrote nothing).
inline std::size_t write_all(int fd, const void* buf, std::size_t n, int& err) {
  const auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (w == 0) {
      err = ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  return done;
}

}  // namespace kelpday
