// What the command lines of the three programs share: the option
// getopt_long refused, as the user wrote it, changing to the directories of
// -C, acting as the owner of the system directory when run as root, and
// taking the schedule lock with a message when it cannot be had.
#pragma once

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <chrono>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/owner_identity.h"
#include "platform/printable_text.h"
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

// Changes to each directory of the -C options in turn, each relative to the
// one before. false, told on `err` with the OS's reason, when one cannot be
// entered; nothing after it is tried.
inline bool enter_directories(const std::vector<std::string>& directories, std::string_view program,
                              std::ostream& err) {
  for (const std::string& dir : directories) {
    if (::chdir(dir.c_str()) != 0) {
      err << program << ": -C '" << printable(dir) << "': " << std::strerror(errno) << "\n";
      return false;
    }
  }
  return true;
}

// Exit status of a root program that could not take the owner's identity.
constexpr int kExitOwnerRefused = 2;

// After enter_directories, before KELPDAY.CFG is read: as root in a
// directory another user owns, takes that user's identity
// (owner_identity.h), told on `err` when `verbose`. 0 when the program may
// go on; kExitOwnerRefused, told on `err` with the OS's reason, when root
// could not leave its own identity: it never goes on as root there.
inline int act_as_owner(std::string_view program, bool verbose, std::ostream& err) {
  const OwnerIdentity who = act_as_directory_owner();
  if (who.outcome == OwnerIdentity::Outcome::kept) return 0;
  std::string line = who.message();
  for (char& c : line) {
    if (c < 0x20 || c == 0x7f) c = '?';
  }
  if (who.outcome == OwnerIdentity::Outcome::failed) {
    err << program << ": " << line << "; nothing was done\n";
    return kExitOwnerRefused;
  }
  if (verbose) err << program << ": " << line << "\n";
  return 0;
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
