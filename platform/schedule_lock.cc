#include "platform/schedule_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/host_path.h"
#include "platform/lock_holder.h"
#include "platform/lock_wait.h"

namespace kelpday {

ScheduleLock::~ScheduleLock() { release(); }

bool ScheduleLock::open_file() {
  if (fd_ >= 0) return true;
  const ResolvedPath where = resolve_dos_path(kLockFileName);
  if (!where.ok) {
    failure_ = IoFailure{kLockFileName, where.err, where.error};
    return false;
  }
  host_path_ = where.host;
  auto refuse = [this](int err, const std::string& why) {
    failure_ = IoFailure{kLockFileName, err, why + ": refused"};
    refused_ = std::string(kLockFileName) + " is " + why + ": refused";
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
  };
  // Read and write, to record the holder. Never a link's target, never
  // waiting on a FIFO. A new one gets the mode of a lock file of the system
  // directory (lock_wait.h), as the directory owner's, of its group.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  struct stat dir {};
  const bool dir_seen = ::stat(host_parent_dir(host_path_).c_str(), &dir) == 0;
  const mode_t mode = dir_seen ? lock_file_mode(dir) : 0600;
  bool made = true;
  fd_ = ::open(host_path_.c_str(), flags | O_CREAT | O_EXCL, mode);
  if (fd_ < 0 && errno == EEXIST) {
    made = false;
    fd_ = ::open(host_path_.c_str(), flags);
    // A lock file this user may not write (another's, left by an older
    // run) still locks for a writer of the schedule, who may change the
    // system directory; a user who may only read it holds nothing.
    if (fd_ < 0 && errno == EACCES &&
        ::faccessat(AT_FDCWD, host_parent_dir(host_path_).c_str(), W_OK | X_OK, AT_EACCESS) == 0) {
      fd_ = ::open(host_path_.c_str(), (flags & ~O_RDWR) | O_RDONLY);
    }
  }
  if (fd_ < 0) {
    const int err = errno;
    struct stat st {};
    if (err == ELOOP && ::lstat(host_path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return refuse(err, "a symbolic link");
    }
    failure_ = IoFailure{kLockFileName, err, {}};
    return false;
  }
  // Only the lock file itself: a second name of another file (a hard link)
  // or something that is no file would be written through.
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    failure_ = IoFailure{kLockFileName, errno, {}};
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (S_ISDIR(st.st_mode)) return refuse(EISDIR, "a directory");
  if (!S_ISREG(st.st_mode)) return refuse(EINVAL, not_regular_reason(st.st_mode));
  if (st.st_nlink != 1) {
    return refuse(EMLINK, "a file of " + std::to_string(st.st_nlink) +
                              " names (hard links), not the lock file alone");
  }
  // The holder's id goes only into a file of this user's (or by root).
  writable_ = st.st_uid == effective_uid() || effective_uid() == 0;
  if (made) {
    // As root may: the directory's owner and group; else the group alone,
    // as a member of it may. The mode itself, whatever the umask took.
    if (dir_seen) give_owner_and_group(fd_, dir.st_uid, dir.st_gid);
    (void)::fchmod(fd_, mode);
  } else if (writable_ && dir_seen && (st.st_mode & 0777) != mode) {
    // A lock file made before with a wider mode (readable by all, so that
    // any reader could hold it) gets the one a new file gets.
    (void)::fchmod(fd_, mode);
  }
  return true;
}

ScheduleLock::Status ScheduleLock::acquire(std::chrono::milliseconds wait) {
  if (held_) return last_ = Status::held;
  holder_.clear();
  failure_ = IoFailure{};
  refused_.clear();
  if (!open_file()) return last_ = Status::failed;
  int err = 0;
  last_ = wait_for_flock(fd_, std::chrono::steady_clock::now() + wait, err);
  if (last_ == Status::failed) failure_ = IoFailure{kLockFileName, err, {}};
  if (last_ == Status::busy) holder_ = lock_holder(fd_);
  if (last_ != Status::held) return last_;
  held_ = true;
  // The holder's id, for the busy message of others.
  if (writable_) record_lock_holder(fd_);
  return last_ = Status::held;
}

void ScheduleLock::release() {
  if (fd_ < 0) return;
  // Closing drops the flock; the file stays for the next holder.
  ::close(fd_);
  fd_ = -1;
  held_ = false;
}

std::string ScheduleLock::message() const {
  if (last_ == Status::failed) {
    return "cannot lock the schedule: " + (refused_.empty() ? failure_.message() : refused_);
  }
  if (last_ == Status::busy) {
    return std::string("the schedule is busy: ") + kLockFileName + " is held by " +
           (holder_.empty() ? std::string("another program") : holder_);
  }
  return {};
}

std::string ScheduleLock::report(int waited_seconds) const {
  return lock_report(last_, message(), waited_seconds);
}

std::optional<int> parse_wait_seconds(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 86400) return std::nullopt;
  return value;
}

}  // namespace kelpday
