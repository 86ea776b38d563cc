#include "platform/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/printable_text.h"

namespace kelpday {
namespace {

std::string process_name(long pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  // Another user's program names itself: only printable text reaches a
  // message.
  return printable(std::move(name));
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

std::string lock_holder(int fd) {
  struct stat st {};
  long pid = ::fstat(fd, &st) == 0 ? flock_holder(st) : 0;
  if (pid == 0) pid = recorded_holder(fd);
  if (pid <= 0) return {};
  std::string holder = "process " + std::to_string(pid);
  const std::string name = process_name(pid);
  if (!name.empty()) holder += " (" + name + ")";
  return holder;
}

void record_lock_holder(int fd) {
  const std::string pid = std::to_string(::getpid()) + "\n";
  [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);
}

}  // namespace kelpday
