#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kelpday {

void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // Read-only for an output, write-only for the input: each use fails
    // with EBADF, as it would on the closed descriptor, and a standard
    // output never written closes without a fault.
    const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

bool close_standard_output(std::ostream& out, int& err) {
  err = 0;
  errno = 0;
  out.flush();
  bool ok = !out.fail();
  if (!ok) err = errno;
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    ok = false;
    if (err == 0) err = errno;
  }
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR) {
    if (ok) err = errno;
    ok = false;
  }
  return ok;
}

}  // namespace kelpday
