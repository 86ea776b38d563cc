// The locks on the directories a writer changes, so that several schedules
// (BBS nodes) that share a display directory change it one at a time.
//
// A writer that changes files in directories (the run, its catch-up, the
// manager's Rotate) holds, besides the schedule lock of its own system
// directory, an flock(LOCK_EX) on the lock file .KELPDAY.LCK in each such
// directory, and the kernel drops the lock when its holder dies. The file
// is made by the first writer, as the directory owner's, of its group, and
// readable and writable only by the classes of users that may write the
// directory (0600, 0660 when its group may, 0666 when anyone may): a user
// who may only read the directory cannot open it to hold the lock. Its name, with a leading dot, is
// no DOS name: the DOS programs and the clean-up of stale temporary files pass it by. It is opened
// without following a link and used only as a regular file of one link; the holder writes its
// process id into it for the busy message. A process that may not change the directory at all does
// not lock it (it changes nothing there). The locks are always taken after the schedule lock and in
// one order, that of the directories' (device, inode), so two writers never hold one each while
// waiting for the other's. Two names of one directory (a display directory that is also the data
// directory) take one lock.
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
#include "platform/held_directory.h"
#include "platform/lock_wait.h"

namespace kelpday {

// The lock file in each directory that a writer changes.
constexpr const char* kDirectoryLockFileName = ".KELPDAY.LCK";

class DirectoryLocks {
 public:
  using Status = LockStatus;

  DirectoryLocks() = default;
  ~DirectoryLocks();  // releases
  DirectoryLocks(const DirectoryLocks&) = delete;
  DirectoryLocks& operator=(const DirectoryLocks&) = delete;

  // Locks every directory of `dos_directories` (DOS names; "" is the current
  // directory), trying again until `wait` has passed (zero: one try). busy:
  // another process holds one of them (see busy_directory()); failed: one
  // cannot be opened or locked (see failure()). Unless held, none is held.
  // `held`: the directories the writer holds (held_directory.h); one of
  // them is locked where it is held, not where its name leads now.
  Status acquire(const std::vector<std::string>& dos_directories, std::chrono::milliseconds wait,
                 const HeldDirectories* held = nullptr);
  void release();
  // The number of directories locked (those that exist, each once).
  std::size_t held() const { return held_.size(); }

  // After busy: the directory, as the configuration names it.
  const std::string& busy_directory() const { return busy_; }
  // After failed: the directory and the OS's reason.
  const IoFailure& failure() const { return failure_; }

  // One line for the user after busy or failed, e.g. "the directory
  // DISP\ is busy: its lock is held by process 1234 (kelpday), a writer of
  // another schedule" ("...: a writer of another schedule holds it" when
  // the system does not tell the holder).
  std::string message() const;
  // The same, with what the program did about it: for busy after waiting
  // `waited_seconds`, "...; nothing was changed (waited 60 s)".
  std::string report(int waited_seconds) const;

 private:
  struct Directory {
    std::string name;
    int fd = -1;    // the lock file's
    dev_t dev = 0;  // the directory's
    ino_t ino = 0;
  };
  // Opens the directories that exist, sorted and without repeats, into
  // `open`; false (failure_ set) when one cannot be opened.
  bool open_all(const std::vector<std::string>& dos_directories, const HeldDirectories* held,
                std::vector<Directory>& open);

  std::vector<Directory> held_;
  Status last_ = Status::held;
  std::string busy_;
  std::string holder_;  // after busy: the holder's process, when told
  IoFailure failure_;
};

}  // namespace kelpday
