#include "platform/host_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace kelpday {

const char* not_regular_reason(unsigned int st_mode) {
  const mode_t mode = static_cast<mode_t>(st_mode);
  if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
  if (S_ISCHR(mode)) return "not a regular file (a character device)";
  if (S_ISBLK(mode)) return "not a regular file (a block device)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

std::string host_parent_dir(const std::string& host_path) {
  const std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::optional<std::string> follow_links(const std::string& host_path) {
  std::string path = host_path;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) return path;
    // A link that leads somewhere: the kernel's answer, which also knows
    // the links of /proc (/dev/stdout to a file).
    if (::stat(path.c_str(), &st) == 0) {
      char* real = ::realpath(path.c_str(), nullptr);
      if (real == nullptr) return std::nullopt;
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
    // A dangling link: its text, taken from the link's directory.
    std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) >= text.size()) {
      errno = ENAMETOOLONG;
      return std::nullopt;
    }
    const std::string target(text.data(), static_cast<std::size_t>(n));
    path = target.starts_with('/') ? target : host_parent_dir(path) + "/" + target;
  }
  errno = ELOOP;
  return std::nullopt;
}

bool has_read_only_attribute(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool has_read_only_attribute(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && has_read_only_attribute(st);
}

}  // namespace kelpday
