// The lock of the schedule: one writer at a time.
//
// Every program that changes KELPDAY.DAT, KELPDAY.CFG or the display files
// (the run, the manager's commands, the packer, the converter, an import)
// holds this lock for the whole of the change, and makes every read that the
// change depends on under it. The lock is flock(LOCK_EX) on the file
// KELPDAY.LCK in the system directory (the current directory). The file is
// never renamed or removed, so all programs lock the same inode, and the
// kernel drops the lock when its holder dies: a crash never leaves the
// schedule locked. The holder writes its process id over the start of the
// file for the busy message (nothing else reads it), and only into a file of
// its user's. The file is used only when it is a regular file of one link,
// opened without following a symbolic link, and it is never truncated. It
// is made readable and writable only by those who may write the system
// directory (and an older one given that mode by its owner), and opened for
// reading only by a process that may write the directory: a user who may
// only read it cannot hold the lock and stop every writer.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/lock_wait.h"

namespace kelpday {

constexpr const char* kLockFileName = "KELPDAY.LCK";
// Exit status of a command-line program that found the schedule busy
// (EX_TEMPFAIL): it changed nothing and can be run again.
constexpr int kExitBusy = 75;
// How long the command-line programs wait for the lock unless told.
constexpr int kDefaultLockWaitSeconds = 60;

class ScheduleLock {
 public:
  using Status = LockStatus;

  ScheduleLock() = default;
  ~ScheduleLock();  // releases
  ScheduleLock(const ScheduleLock&) = delete;
  ScheduleLock& operator=(const ScheduleLock&) = delete;

  // Takes the lock, trying again until `wait` has passed (zero: one try).
  // busy: another process holds it (see holder()); failed: the lock file
  // cannot be opened or locked (see failure()).
  Status acquire(std::chrono::milliseconds wait);
  void release();
  bool held() const { return held_; }

  // After busy: who holds the lock, as "process 1234 (kdypack)", when the
  // system can tell; empty otherwise.
  const std::string& holder() const { return holder_; }
  // After failed: the lock file and the OS's reason.
  const IoFailure& failure() const { return failure_; }

  // One line for the user after busy or failed, naming the lock file, e.g.
  // "the schedule is busy: KELPDAY.LCK is held by process 1234 (kelpday)".
  std::string message() const;
  // The same, with what the program did about it: for busy after waiting
  // `waited_seconds`, "...; nothing was changed (waited 60 s)".
  std::string report(int waited_seconds) const;

 private:
  bool open_file();
  int fd_ = -1;
  bool held_ = false;
  Status last_ = Status::held;
  std::string host_path_;
  std::string holder_;
  IoFailure failure_;
  std::string refused_;    // why the lock file is not used, when it is not
  bool writable_ = false;  // the holder's id may be written into it
};

// Parses a --wait argument: whole seconds, 0 up to a day. nullopt when the
// text is not such a number.
std::optional<int> parse_wait_seconds(const std::string& text);

}  // namespace kelpday
