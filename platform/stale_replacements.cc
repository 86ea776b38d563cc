#include "platform/stale_replacements.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/io_failure.h"

namespace kelpday {
namespace {

// Whether `name` is one of ReplacementFile's temporary files:
// ".kelpday-" and mkstemp's six letters or digits.
bool is_replacement_temp_name(std::string_view name) {
  constexpr std::string_view kPrefix = kReplacementTempPrefix;
  if (name.size() != kPrefix.size() + 6 || name.substr(0, kPrefix.size()) != kPrefix) return false;
  for (char c : name.substr(kPrefix.size())) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

IoResult<std::size_t> remove_stale_replacements(std::string_view dos_dir) {
  const IoResult<std::shared_ptr<const HeldDirectory>> held = HeldDirectory::open(dos_dir);
  if (!held) return held.failure();
  return remove_stale_replacements(**held);
}

IoResult<std::size_t> remove_stale_replacements(const HeldDirectory& held) {
  const std::string& dos_dir = held.dos_name();
  const int dir = ::openat(held.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return IoFailure{std::string(dos_dir), errno, {}};
  DIR* d = ::fdopendir(dir);
  if (d == nullptr) {
    IoFailure f{std::string(dos_dir), errno, {}};
    ::close(dir);
    return f;
  }
  std::size_t removed = 0;
  while (const dirent* e = ::readdir(d)) {
    if (!is_replacement_temp_name(e->d_name)) continue;
    // Only regular files: the temporary files are made so, and an entry of
    // another kind under such a name is somebody else's.
    struct stat st {};
    if (::fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // A replacement under way holds a lock on its temporary file (also one
    // of another schedule that shares the directory): that one stays.
    const int fd = ::openat(dir, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dir, e->d_name, 0) == 0) ++removed;
    ::close(fd);
  }
  ::closedir(d);
  return removed;
}

}  // namespace kelpday
