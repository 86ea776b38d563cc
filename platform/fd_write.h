// Writing a whole buffer to a POSIX file descriptor, for the file and the
// printer services.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace kelpday {

namespace fd_write_detail {

// Puts bytes with `put(p, count, done)` (a write of count bytes from p, the
// done bytes before them written) until all n are out, a put fails or puts
// nothing. Returns the count written; on a shortfall err holds the reason
// (ENOSPC for a put that wrote nothing).
template <typename Put>
std::size_t put_all(const void* buf, std::size_t n, int& err, Put put) {
  const auto* p = static_cast<const unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = put(p + done, n - done, done);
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

}  // namespace fd_write_detail

// Writes until all n bytes are out, a write fails or writes nothing.
// Returns the count written; on a shortfall err holds the reason (ENOSPC
// for a write that wrote nothing).
inline std::size_t write_all(int fd, const void* buf, std::size_t n, int& err) {
  return fd_write_detail::put_all(buf, n, err,
                                  [fd](const unsigned char* p, std::size_t count, std::size_t) {
                                    return ::write(fd, p, count);
                                  });
}

// As write_all, with the bytes at `offset` on (pwrite).
inline std::size_t pwrite_all(int fd, const void* buf, std::size_t n, std::uint64_t offset,
                              int& err) {
  return fd_write_detail::put_all(
      buf, n, err, [fd, offset](const unsigned char* p, std::size_t count, std::size_t done) {
        return ::pwrite(fd, p, count, static_cast<off_t>(offset + done));
      });
}

}  // namespace kelpday
