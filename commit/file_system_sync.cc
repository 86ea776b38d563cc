#include "commit/file_system_sync.h"

#include <sys/utsname.h>
#include <sys/vfs.h>

#include <cstdlib>
#include <string>

namespace kelpday {
namespace {

// statfs f_type values (linux/magic.h).
constexpr long long kExt4 = 0xEF53;  // also ext2 and ext3
constexpr long long kXfs = 0x58465342;
constexpr long long kBtrfs = 0x9123683E;
constexpr long long kF2fs = 0xF2F52010;
constexpr long long kTmpfs = 0x01021994;

bool this_kernel_reports_errors() {
  static const bool reports = [] {
    struct utsname u {};
    return ::uname(&u) == 0 && kernel_reports_syncfs_errors(u.release);
  }();
  return reports;
}

}  // namespace

bool kernel_reports_syncfs_errors(std::string_view release) {
  const std::string text(release);
  char* end = nullptr;
  const long major = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '.') return false;
  const char* minor_at = end + 1;
  const long minor = std::strtol(minor_at, &end, 10);
  if (end == minor_at) return false;
  return major > 5 || (major == 5 && minor >= 8);
}

bool syncfs_trusted_type(long long f_type) {
  // f_type is a signed word on some architectures: compare its low 32 bits.
  switch (f_type & 0xFFFFFFFFLL) {
    case kExt4:
    case kXfs:
    case kBtrfs:
    case kF2fs:
    case kTmpfs:
      return true;
    default:
      return false;
  }
}

bool syncfs_is_sound(int fd) {
  if (!this_kernel_reports_errors()) return false;
  struct statfs fs {};
  return ::fstatfs(fd, &fs) == 0 && syncfs_trusted_type(static_cast<long long>(fs.f_type));
}

}  // namespace kelpday
