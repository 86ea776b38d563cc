#include "platform/lock_wait.h"

#include <sys/file.h>

#include <cerrno>
#include <thread>

#include "platform/stop_signals.h"

namespace kelpday {

namespace {
constexpr auto kRetryInterval = std::chrono::milliseconds(50);
}  // namespace

mode_t lock_file_mode(const struct stat& dir) {
  return 0600 | ((dir.st_mode & S_IWGRP) != 0 ? 060 : 0) | ((dir.st_mode & S_IWOTH) != 0 ? 06 : 0);
}

LockStatus wait_for_flock(int fd, std::chrono::steady_clock::time_point deadline, int& err) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockStatus::held;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      err = errno;
      return LockStatus::failed;
    }
    // A stop asked ends the wait as its end would.
    if (std::chrono::steady_clock::now() >= deadline || stop_requested() != 0) {
      return LockStatus::busy;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
}

std::string lock_report(LockStatus last, std::string message, int waited_seconds) {
  if (last != LockStatus::busy) return message;
  message += "; nothing was changed";
  if (waited_seconds > 0) message += " (waited " + std::to_string(waited_seconds) + " s)";
  return message;
}

}  // namespace kelpday
