#include "commit/run_removals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_operations.h"
#include "platform/host_path.h"

namespace kelpday {

namespace {

// The directory of a DOS name and the name's entry in it (as formed when
// it is not there); a failure when the directory cannot be used or the
// name is ambiguous.
struct Listed {
  DirectoryListing* dir = nullptr;
  DirectoryListing::Found found;
};

IoResult<Listed> look_up(DirectoryListings& listings, const std::string& dos_name) {
  const auto [dir_name, leaf] = split_dos_name(dos_name);
  DirectoryListing& dir = listings.of(dir_name);
  if (!dir.where().ok) return IoFailure{dos_name, dir.where().err, dir.where().error};
  if (!dir.exists()) return IoFailure{dos_name, dir.missing_error(), {}};
  Listed listed{&dir, dir.find(leaf)};
  if (listed.found.what == DirectoryListing::Found::What::ambiguous) {
    return IoFailure{dos_name, EINVAL, listed.found.ambiguity};
  }
  return listed;
}

}  // namespace

IoResult<> remove_listed_file(DirectoryListings& listings, const std::string& dos_name) {
  const IoResult<Listed> listed = look_up(listings, dos_name);
  if (!listed) return listed.failure();
  const DirectoryListing::Found& found = listed->found;
  if (found.what == DirectoryListing::Found::What::missing) return IoFailure{dos_name, ENOENT, {}};
  DirectoryListing& dir = *listed->dir;
  struct stat st {};
  if (::fstatat(dir.fd(), found.name.c_str(), &st, 0) == 0 && has_read_only_attribute(st)) {
    return IoFailure{dos_name, EACCES, {}};
  }
  if (::unlinkat(dir.fd(), found.name.c_str(), 0) != 0) return IoFailure{dos_name, errno, {}};
  dir.remove(found.name);
  return {};
}

bool renames_as_copied(DirectoryListings& listings, const std::string& dos_name,
                       const std::string& onto) {
  const IoResult<Listed> from = look_up(listings, dos_name);
  const IoResult<Listed> to = look_up(listings, onto);
  if (!from || !to || from->found.what == DirectoryListing::Found::What::missing ||
      !from->dir->renames_into(*to->dir)) {
    return false;
  }
  struct stat st {};
  return ::fstatat(from->dir->fd(), from->found.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(st.st_mode) && st.st_nlink == 1;
}

IoResult<> rename_listed_file(DirectoryListings& listings, const std::string& dos_name,
                              const std::string& onto) {
  const IoResult<Listed> from = look_up(listings, dos_name);
  if (!from) return from.failure();
  if (from->found.what == DirectoryListing::Found::What::missing)
    return IoFailure{dos_name, ENOENT, {}};
  const IoResult<Listed> to = look_up(listings, onto);
  if (!to) return to.failure();
  if (::renameat(from->dir->fd(), from->found.name.c_str(), to->dir->fd(),
                 to->found.name.c_str()) != 0) {
    return IoFailure{dos_name, errno, {}};
  }
  from->dir->remove(from->found.name);
  if (to->found.what == DirectoryListing::Found::What::missing) to->dir->add(to->found.name);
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
