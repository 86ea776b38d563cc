#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>

#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/lock_holder.h"
#include "platform/lock_wait.h"

namespace kelpday {
namespace {

// open_lock_file's answer for a directory this process may not change.
constexpr int kNotWritable = -2;

// Opens (creating it when missing) the lock file in the directory `dir`,
// whose status is `st`, for reading and writing: the descriptor, or
// kNotWritable when this process cannot change the directory at all (a
// writer there would change nothing either), or -1 with `failure` set.
// Never a link's target, never a FIFO's wait; only the lock file alone (one
// link), so that the holder's id is written into nothing else. A new one is
// the directory owner's, of the directory's group, with the mode of a lock
// file there (lock_wait.h).
int open_lock_file(int dir, const struct stat& st, const std::string& name, IoFailure& failure) {
  const std::string shown =
      name + (name.empty() || name.ends_with('\\') || name.ends_with('/') ? "" : "\\") +
      kDirectoryLockFileName;
  const mode_t mode = lock_file_mode(st);
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  bool made = true;
  int fd = ::openat(dir, kDirectoryLockFileName, flags | O_CREAT | O_EXCL, mode);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = ::openat(dir, kDirectoryLockFileName, flags);
  }
  if (fd < 0) {
    const int err = errno;
    if ((err == EACCES || err == EROFS || err == EPERM) &&
        ::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) != 0) {
      return kNotWritable;
    }
    struct stat link {};
    const bool is_link = err == ELOOP &&
                         ::fstatat(dir, kDirectoryLockFileName, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(link.st_mode);
    failure = IoFailure{shown, err, is_link ? "a symbolic link: refused" : ""};
    return -1;
  }
  struct stat lock {};
  std::string refused;
  int err = 0;
  if (::fstat(fd, &lock) != 0) {
    err = errno;
  } else if (!S_ISREG(lock.st_mode)) {
    err = EINVAL;
    refused = std::string(not_regular_reason(lock.st_mode)) + ": refused";
  } else if (lock.st_nlink != 1) {
    err = EMLINK;
    refused = "a file of " + std::to_string(lock.st_nlink) +
              " names (hard links), not the lock file alone: refused";
  } else if (made) {
    // As root may: the directory's owner and group; else the group alone,
    // as a member of it may. The mode itself, whatever the umask took.
    give_owner_and_group(fd, st.st_uid, st.st_gid);
    if (::fchmod(fd, mode) != 0) err = errno;
  }
  if (err != 0) {
    failure = IoFailure{shown, err, refused};
    ::close(fd);
    return -1;
  }
  return fd;
}

void close_all(std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
  fds.clear();
}

}  // namespace

DirectoryLocks::~DirectoryLocks() { release(); }

bool DirectoryLocks::open_all(const std::vector<std::string>& dos_directories,
                              const HeldDirectories* held, std::vector<Directory>& open) {
  auto give_up = [&](IoFailure failure) {
    failure_ = std::move(failure);
    for (Directory& d : open) ::close(d.fd);
    open.clear();
    return false;
  };
  for (const std::string& name : dos_directories) {
    int dir = -1;
    if (const auto h = held != nullptr ? held->find(name) : nullptr) {
      dir = ::openat(h->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
      const ResolvedPath where = resolve_dos_path(name.empty() ? "." : name);
      if (!where.ok || !where.exists) continue;
      dir = ::open(where.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    struct stat st {};
    if (dir < 0 || ::fstat(dir, &st) != 0) {
      const int err = errno;
      if (dir >= 0) ::close(dir);
      // Gone meanwhile, or not a directory: nothing can be changed in it.
      if (err == ENOENT || err == ENOTDIR) continue;
      return give_up(IoFailure{name, err, {}});
    }
    IoFailure failure;
    const int fd = open_lock_file(dir, st, name, failure);
    ::close(dir);
    if (fd == kNotWritable) continue;
    if (fd < 0) return give_up(std::move(failure));
    open.push_back({name, fd, st.st_dev, st.st_ino});
  }
  auto key = [](const Directory& d) { return std::tie(d.dev, d.ino); };
  std::sort(open.begin(), open.end(),
            [&](const Directory& a, const Directory& b) { return key(a) < key(b); });
  auto same = [&](const Directory& a, const Directory& b) { return key(a) == key(b); };
  for (auto it = std::adjacent_find(open.begin(), open.end(), same); it != open.end();
       it = std::adjacent_find(it, open.end(), same)) {
    ::close(it[1].fd);
    open.erase(it + 1);
  }
  return true;
}

DirectoryLocks::Status DirectoryLocks::acquire(const std::vector<std::string>& dos_directories,
                                               std::chrono::milliseconds wait,
                                               const HeldDirectories* held) {
  release();
  busy_.clear();
  holder_.clear();
  failure_ = IoFailure{};
  std::vector<Directory> open;
  if (!open_all(dos_directories, held, open)) return last_ = Status::failed;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<int> fds;
  for (const Directory& d : open) fds.push_back(d.fd);
  // In (device, inode) order: a writer waits only for directories after
  // every one it holds, so no two writers can wait for each other.
  for (const Directory& d : open) {
    int err = 0;
    last_ = wait_for_flock(d.fd, deadline, err);
    if (last_ == Status::held) continue;
    if (last_ == Status::failed) failure_ = IoFailure{d.name, err, {}};
    if (last_ == Status::busy) {
      busy_ = d.name;
      holder_ = lock_holder(d.fd);
    }
    close_all(fds);
    return last_;
  }
  for (const Directory& d : open) record_lock_holder(d.fd);
  held_ = std::move(open);
  return last_ = Status::held;
}

void DirectoryLocks::release() {
  // Closing drops the flock.
  for (Directory& d : held_) ::close(d.fd);
  held_.clear();
}

std::string DirectoryLocks::message() const {
  if (last_ == Status::failed) return "cannot lock the directory " + failure_.message();
  if (last_ == Status::busy) {
    if (holder_.empty()) {
      return "the directory " + busy_ + " is busy: a writer of another schedule holds it";
    }
    return "the directory " + busy_ + " is busy: its lock is held by " + holder_ +
           ", a writer of another schedule";
  }
  return {};
}

std::string DirectoryLocks::report(int waited_seconds) const {
  return lock_report(last_, message(), waited_seconds);
}

}  // namespace kelpday
