// What the command lines of the three programs share: the option
// getopt_long refused, as the user wrote it, and taking the schedule lock
// with a message when it cannot be had.
#pragma once

#include <getopt.h>

#include <chrono>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/schedule_lock.h"

namespace kelpday {

// After getopt_long returned '?' (unknown option) or ':' (missing argument)
// as `code`: "-x" for a short option, the word itself ("--frob=1", "--wait")
// for a long one.
inline std::string refused_option(char** argv, int code) {
  const std::string word = argv[::optind - 1];
  const bool short_option = ::optopt > 0 && ::optopt < 256;
  // A missing argument leaves the option's own word last; an unknown short
  // option may sit inside a cluster ("-qx") that getopt has not passed yet.
  if (code == ':' ? word.rfind("--", 0) == 0 : !short_option) return word;
  return std::string("-") + static_cast<char>(::optopt);
}

// Takes the lock, waiting up to wait_seconds. 0 when held; else, told on
// `err`, kExitBusy for a busy schedule or failed_status when the lock file
// cannot be used.
inline int take_schedule_lock(ScheduleLock& lock, std::string_view program, int wait_seconds,
                              int failed_status, std::ostream& err = std::cerr) {
  const ScheduleLock::Status status = lock.acquire(std::chrono::seconds(wait_seconds));
  if (status == ScheduleLock::Status::held) return 0;
  err << program << ": " << lock.report(wait_seconds) << "\n";
  return status == ScheduleLock::Status::busy ? kExitBusy : failed_status;
}

}  // namespace kelpday
