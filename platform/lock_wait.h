// What the schedule lock and the directory locks share: how an attempt to
// lock ended, the mode of a new lock file, the wait for one flock, and the
// line that tells the user of a busy or failed attempt.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>

namespace kelpday {

enum class LockStatus { held, busy, failed };

// The mode of a new lock file in a directory whose status is `dir`: read
// and write for each class of users that may write the directory (0600,
// with the group's and others' bits when they may), so that a user who may
// only read the directory can never open it to hold it.
mode_t lock_file_mode(const struct stat& dir);

// Takes flock(LOCK_EX) on the open file `fd`, trying again every 50 ms
// until `deadline` has passed or a stop is asked (stop_signals.h): held;
// busy when another process holds it still; failed, with the OS's reason
// in `err`, when the system refuses the lock.
LockStatus wait_for_flock(int fd, std::chrono::steady_clock::time_point deadline, int& err);

// The line for the user after an attempt that ended as `last`: `message`,
// and after busy what the program did about it, "...; nothing was changed
// (waited 60 s)" (no wait told for 0 seconds).
std::string lock_report(LockStatus last, std::string message, int waited_seconds);

}  // namespace kelpday
