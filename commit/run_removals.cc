#include "commit/run_removals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_operations.h"
#include "platform/host_path.h"

namespace kelpday {

IoResult<> remove_listed_file(DirectoryListings& listings, const std::string& dos_name) {
  const auto [dir_name, leaf] = split_dos_name(dos_name);
  DirectoryListing& dir = listings.of(dir_name);
  if (!dir.where().ok) return IoFailure{dos_name, dir.where().err, dir.where().error};
  if (!dir.exists()) return IoFailure{dos_name, dir.missing_error(), {}};
  const DirectoryListing::Found found = dir.find(leaf);
  if (found.what == DirectoryListing::Found::What::ambiguous) {
    return IoFailure{dos_name, EINVAL, found.ambiguity};
  }
  if (found.what == DirectoryListing::Found::What::missing) return IoFailure{dos_name, ENOENT, {}};
  struct stat st {};
  if (::fstatat(dir.fd(), found.name.c_str(), &st, 0) == 0 && has_read_only_attribute(st)) {
    return IoFailure{dos_name, EACCES, {}};
  }
  if (::unlinkat(dir.fd(), found.name.c_str(), 0) != 0) return IoFailure{dos_name, errno, {}};
  dir.remove(found.name);
  return {};
}

IoResult<> sync_listed_directory(DirectoryListings& listings, const std::string& dos_name) {
  DirectoryListing& dir = listings.of(split_dos_name(dos_name).first);
  if (!dir.where().ok) return IoFailure{dos_name, dir.where().err, dir.where().error};
  if (!dir.exists()) return IoFailure{dos_name, dir.missing_error(), {}};
  if (!sync_dir_at(dir.fd(), ".")) return IoFailure{dos_name, errno, {}};
  return {};
}

}  // namespace kelpday
