#include "platform/child_test_process.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelpday::testing {
namespace {

bool failed(std::string& why, const std::string& what) {
  why = what + ": " + std::strerror(errno);
  return false;
}

bool write_file(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

}  // namespace

void in_child_process(const std::function<void()>& body) {
  (void)std::fflush(nullptr);  // nothing buffered is printed twice, by both
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << std::strerror(errno);
  if (pid == 0) {
    body();
    (void)std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    ASSERT_EQ(errno, EINTR) << std::strerror(errno);
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a check failed in the child (above)";
}

bool private_mounts(std::string& why) {
  if (::geteuid() != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return failed(why, "unshare");
    if (!write_file("/proc/self/setgroups", "deny") ||
        !write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return failed(why, "the user namespace's maps");
    }
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return failed(why, "unshare");
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return failed(why, "mount --make-rprivate /");
  return true;
}

bool mount_tmpfs(const std::string& dir, std::string& why) {
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0)
    return failed(why, "mount tmpfs on " + dir);
  return true;
}

bool bind_read_only(const std::string& dir, std::string& why) {
  if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return failed(why, "mount --bind " + dir);
  if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return failed(why, "mount -o remount,bind,ro " + dir);
  }
  return true;
}

}  // namespace kelpday::testing
