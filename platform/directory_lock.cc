#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <tuple>

#include "platform/dos_path.h"
#include "platform/stop_signals.h"

namespace kelpday {
namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(50);

void close_all(std::vector<int>& fds) {
  for (int fd : fds) ::close(fd);
  fds.clear();
}

}  // namespace

DirectoryLocks::~DirectoryLocks() { release(); }

bool DirectoryLocks::open_all(const std::vector<std::string>& dos_directories,
                              std::vector<Directory>& open) {
  for (const std::string& name : dos_directories) {
    const ResolvedPath where = resolve_dos_path(name.empty() ? "." : name);
    if (!where.ok || !where.exists) continue;
    const int fd = ::open(where.host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      const int err = errno;
      if (fd >= 0) ::close(fd);
      // Gone meanwhile, or not a directory: nothing can be changed in it.
      if (err == ENOENT || err == ENOTDIR) continue;
      failure_ = IoFailure{name, err, {}};
      for (Directory& d : open) ::close(d.fd);
      open.clear();
      return false;
    }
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
                                               std::chrono::milliseconds wait) {
  release();
  busy_.clear();
  failure_ = IoFailure{};
  std::vector<Directory> open;
  if (!open_all(dos_directories, open)) return last_ = Status::failed;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<int> fds;
  for (const Directory& d : open) fds.push_back(d.fd);
  // In (device, inode) order: a writer waits only for directories after
  // every one it holds, so no two writers can wait for each other.
  for (std::size_t i = 0; i < open.size();) {
    if (::flock(open[i].fd, LOCK_EX | LOCK_NB) == 0) {
      ++i;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      failure_ = IoFailure{open[i].name, errno, {}};
      close_all(fds);
      return last_ = Status::failed;
    }
    // A stop asked (stop_signals.h) ends the wait as its end would.
    if (std::chrono::steady_clock::now() >= deadline || stop_requested() != 0) {
      busy_ = open[i].name;
      close_all(fds);
      return last_ = Status::busy;
    }
    std::this_thread::sleep_for(kRetryInterval);
  }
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
    return "the directory " + busy_ + " is busy: a writer of another schedule holds it";
  }
  return {};
}

std::string DirectoryLocks::report(int waited_seconds) const {
  std::string text = message();
  if (last_ != Status::busy) return text;
  text += "; nothing was changed";
  if (waited_seconds > 0) text += " (waited " + std::to_string(waited_seconds) + " s)";
  return text;
}

}  // namespace kelpday
