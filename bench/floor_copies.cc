/*
 * Carries file copies from a list to renamed destinations, leaving the flushing and its order to
 * the caller. write_temps takes each source whole into memory through read_source and hands the
 * bytes to write_temp, which returns before they are on disk. The caller must sync the temporaries
 * before rename_over, or a crash could leave a destination's name on incomplete data, and flush
 * the directories after it. A failure exits at once and leaves temporaries already written in
 * place.
 */
#include "bench/floor_copies.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace kelpday::bench {
namespace {

[[noreturn]] void fail(const char* step, const std::string& path) {
  std::fprintf(stderr, "floor: %s %s: %s\n", step, path.c_str(), std::strerror(errno));
  std::exit(1);
}

}  // namespace

std::vector<Copy> read_copies(const char* list_path) {
  std::ifstream in(list_path);
  if (!in) fail("open", list_path);
  std::vector<Copy> copies;
  Copy c;
  while (in >> c.from >> c.to) copies.push_back(c);
  return copies;
}

std::string read_source(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("open", path);
  std::string bytes;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("read", path);
    if (got == 0) break;
    bytes.append(buf, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

std::string temp_of(const std::string& to) { return to + ".new"; }

int write_temp(const std::string& to, const std::string& bytes) {
  const std::string temp = temp_of(to);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("create", temp);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fail("write", temp);
    // A write may take fewer bytes than asked: after 4096 of 10000, the next one starts at offset
    // 4096 with 5904 left.
    done += static_cast<std::size_t>(put);
  }
  return fd;
}

int reopen(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) fail("open", path);
  return fd;
}

void flush(int fd, const std::string& what) {
  if (::fsync(fd) != 0) fail("fsync", what);
}

void close_fd(int fd, const std::string& what) {
  if (::close(fd) != 0) fail("close", what);
}

void rename_over(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) fail("rename", from);
}

void flush_parent(const std::string& path) {
  // "KDAT/A.BBS" gives "KDAT" and a bare "A.BBS" gives "."; a caller holding the directory itself
  // passes "KDAT/.".
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("open", dir);
  flush(fd, dir);
  ::close(fd);
}

std::size_t open_file_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<std::size_t>(limit.rlim_cur);
}

std::vector<int> write_temps(const std::vector<Copy>& copies) {
  const std::size_t limit = open_file_limit();
  // The 64 held back leave room for the source being read and the other open files: a limit of
  // 1024 keeps 960.
  const std::size_t keep_open = limit > 64 ? limit - 64 : 0;
  std::vector<int> fds;
  for (const Copy& c : copies) {
    const int fd = write_temp(c.to, read_source(c.from));
    // Once full, fds stops growing, so fds[i] belongs to copies[i]; catch_up_floor pairs them by
    // that index.
    if (fds.size() < keep_open) {
      fds.push_back(fd);
    } else {
      close_fd(fd, temp_of(c.to));
    }
  }
  return fds;
}

}  // namespace kelpday::bench
