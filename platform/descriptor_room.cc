#include "platform/descriptor_room.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cstdlib>

namespace kelpday {

std::optional<DescriptorRoom> descriptor_room() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return std::nullopt;
  DescriptorRoom room;
  room.limit = limit.rlim_max == RLIM_INFINITY ? static_cast<std::size_t>(-1)
                                               : static_cast<std::size_t>(limit.rlim_max);
  const int listing = ::dirfd(fds);
  while (const dirent* e = ::readdir(fds)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const long fd = std::strtol(e->d_name, nullptr, 10);
    // A new file takes the lowest number free below the limit: descriptors
    // above it (inherited) take no room.
    if (fd != listing && static_cast<unsigned long>(fd) < room.limit) ++room.open;
  }
  ::closedir(fds);
  return room;
}

}  // namespace kelpday
