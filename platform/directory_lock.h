// The locks on the directories a writer changes, so that several schedules
// (BBS nodes) that share a display directory change it one at a time.
//
// A writer that changes files in directories (the run, its catch-up, the
// manager's Rotate) holds, besides the schedule lock of its own system
// directory, an flock(LOCK_EX) on each such directory itself: no file is
// added to the directory for it, and the kernel drops the lock when its
// holder dies. The locks are always taken after the schedule lock and in one
// order, that of the directories' (device, inode), so two writers never hold
// one each while waiting for the other's. Two names of one directory (a
// display directory that is also the data directory) take one lock.
//
// A directory that does not exist, or whose name cannot be resolved, is not
// locked: no file can be changed in it, and the writer's own steps there
// fail and are told as such.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/file.h"

namespace kelpday {

class DirectoryLocks {
 public:
  enum class Status { held, busy, failed };

  DirectoryLocks() = default;
  ~DirectoryLocks();  // releases
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;

  // Locks every directory of `dos_directories` (DOS names; "" is the current
  // directory), trying again until `wait` has passed (zero: one try). busy:
  // another process holds one of them (see busy_directory()); failed: one
  // cannot be opened or locked (see failure()). Unless held, none is held.
  Status acquire(const std::vector<std::string>& dos_directories,
                 std::chrono::milliseconds wait);
  void release();
  // The number of directories locked (those that exist, each once).
  std::size_t held() const { return held_.size(); }

  // After busy: the directory, as the configuration names it.
  const std::string& busy_directory() const { return busy_; }
  // After failed: the directory and the OS's reason.
  const IoFailure& failure() const { return failure_; }

  // One line for the user after busy or failed, e.g. "the directory
  // DISP\ is busy: a writer of another schedule holds it".
  std::string message() const;
  // The same, with what the program did about it: for busy after waiting
  // `waited_seconds`, "...; nothing was changed (waited 60 s)".
  std::string report(int waited_seconds) const;

 private:
  struct Directory {
    std::string name;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  // Opens the directories that exist, sorted and without repeats, into
  // `open`; false (failure_ set) when one cannot be opened.
  bool open_all(const std::vector<std::string>& dos_directories, std::vector<Directory>& open);

  std::vector<Directory> held_;
  Status last_ = Status::held;
  std::string busy_;
  IoFailure failure_;
};

}  // namespace kelpday
