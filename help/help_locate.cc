#include "help/help_locate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/dos_path.h"

namespace kelpday {

namespace {

bool is_regular_file(const std::string& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string program_dir() {
  std::array<char, 4096> buf{};
  // readlink adds no NUL, so the string is built from the count it returns.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string exe(buf.data(), static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

}  // namespace

std::vector<std::string> default_help_dirs() {
  std::vector<std::string> dirs;
#ifdef KELPDAY_DATADIR
  dirs.push_back(KELPDAY_DATADIR);
#endif
  std::string bin = program_dir();
  if (!bin.empty()) {
    dirs.push_back(bin + "/../share/kelpday");
    dirs.push_back(bin);
  }
  return dirs;
}

std::optional<std::string> locate_help_file(std::string_view dos_name,
                                            const std::vector<std::string>& dirs) {
  ResolvedPath here = resolve_dos_path(dos_name);
  if (here.ok && here.exists && is_regular_file(here.host)) return here.host;
  for (const std::string& dir : dirs) {
    // An empty entry would otherwise give "/KELPDAY.HLP", a file in the root directory.
    if (dir.empty()) continue;
    std::string host = dir + "/" + std::string(dos_name);
    if (is_regular_file(host)) return host;
  }
  return std::nullopt;
}

FileHelpSource::~FileHelpSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileHelpSource::open(const std::string& host_path) {
  // Opening again releases the earlier file first; if the new open fails, fd_ is negative and
  // reads give 0 bytes.
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ >= 0;
}

std::size_t FileHelpSource::read_at(std::uint64_t offset, std::uint8_t* buf, std::size_t n) {
  if (fd_ < 0) return 0;
  std::size_t got = 0;
  while (got < n) {
    // pread may return fewer bytes than asked, so the loop goes on until n are read, the file ends
    // or an error other than EINTR occurs.
    ssize_t r = ::pread(fd_, buf + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

}  // namespace kelpday
