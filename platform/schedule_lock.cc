#include "platform/schedule_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/dos_path.h"
#include "platform/stop_signals.h"

namespace kelpday {
namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(50);

std::string process_name(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  // Another user's program names itself: only printable text reaches a
  // message.
  for (char& c : name) {
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return name;
}

// The process that holds the flock on the file (dev, ino), from the kernel's
// table of locks; 0 when it cannot tell.
long flock_holder(const struct stat& st) {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a waiter's line has
    // "->" after the number.
    if (line.find("->") != std::string::npos) continue;
    std::istringstream in(line);
    std::string number, type, advisory, access, where;
    long pid = 0;
    if (!(in >> number >> type >> advisory >> access >> pid >> where) || type != "FLOCK") continue;
    unsigned dev_major = 0, dev_minor = 0;
    unsigned long long ino = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%llu", &dev_major, &dev_minor, &ino) != 3) continue;
    if (ino == st.st_ino && dev_major == major(st.st_dev) && dev_minor == minor(st.st_dev)) {
      return pid;
    }
  }
  return 0;
}

// The process id the holder wrote into the lock file; 0 when none.
long recorded_holder(int fd) {
  char buf[32] = {};
  const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  return std::strtol(buf, nullptr, 10);
}

}  // namespace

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
  // Read and write, to record the holder; a lock file that this user may
  // only read still locks. Never a link's target, never waiting on a FIFO.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  fd_ = ::open(host_path_.c_str(), O_RDWR | O_CREAT | flags, 0666);
  if (fd_ < 0 && errno == EACCES) fd_ = ::open(host_path_.c_str(), O_RDONLY | flags);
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
  writable_ = st.st_uid == ::geteuid() || ::geteuid() == 0;
  return true;
}

ScheduleLock::Status ScheduleLock::acquire(std::chrono::milliseconds wait) {
  if (held_) return last_ = Status::held;
  holder_.clear();
  failure_ = IoFailure{};
  refused_.clear();
  if (!open_file()) return last_ = Status::failed;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      failure_ = IoFailure{kLockFileName, errno, {}};
      return last_ = Status::failed;
    }
    // A stop asked (stop_signals.h) ends the wait as its end would.
    if (std::chrono::steady_clock::now() >= deadline || stop_requested() != 0) {
      struct stat st {};
      long pid = ::fstat(fd_, &st) == 0 ? flock_holder(st) : 0;
      if (pid == 0) pid = recorded_holder(fd_);
      if (pid > 0) {
        holder_ = "process " + std::to_string(pid);
        const std::string name = process_name(pid);
        if (!name.empty()) holder_ += " (" + name + ")";
      }
      return last_ = Status::busy;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
  held_ = true;
  // The holder's id, for the busy message of others; a failure here costs
  // only that message.
  // Written over the start, never truncated: a longer id of an earlier
  // holder leaves digits after the line end, which nobody reads.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (writable_) {
    [[maybe_unused]] const ssize_t n = ::pwrite(fd_, pid.data(), pid.size(), 0);
  }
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
  std::string text = message();
  if (last_ != Status::busy) return text;
  text += "; nothing was changed";
  if (waited_seconds > 0) text += " (waited " + std::to_string(waited_seconds) + " s)";
  return text;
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
