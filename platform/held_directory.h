// Directories opened once and reached through their descriptors from then
// on: a run opens its display and data directories before its first file,
// and every file of the run is then named relative to them (openat,
// renameat, unlinkat, fstatat), so that a directory renamed, or a link to
// one pointed elsewhere, while the run goes on cannot send the rest of it
// to another directory. The system directory is the current one, which the
// process holds the same way.
//
//   HeldDirectories held;
//   if (IoResult<> ok = held.hold("DISP\\"); !ok) refuse(ok.failure());
//   const HeldDirectory* disp = held.find("DISP\\");
//   ::fstatat(disp->fd(), "NEWS.BBS", &st, 0);
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_failure.h"

namespace kelpday {

// A name relative to a directory's descriptor: what the *at calls take.
// AT_FDCWD with a host path names a file as a plain path does.
struct AtName {
  int dir = AT_FDCWD;
  std::string name;
};

class HeldDirectory {
 public:
  // The directory a DOS name resolves to (platform/dos_path.h; "" is the
  // current directory), opened as a place to name files from (O_PATH: no
  // permission on it is needed to hold it). A failure is told under the
  // DOS name, with the OS's reason (ENOENT, ENOTDIR, EACCES, ...) or the
  // resolver's (an ambiguous name, a drive not mapped).
  static IoResult<std::shared_ptr<const HeldDirectory>> open(std::string_view dos_dir);
  ~HeldDirectory();
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;

  int fd() const { return fd_; }
  const std::string& dos_name() const { return dos_name_; }
  // The host path it had when it was opened: for messages, and for what
  // another process looks at later (it may lead elsewhere by then).
  const std::string& host() const { return host_; }
  // That host path with an entry's name.
  std::string host_of(std::string_view entry) const;
  dev_t device() const { return dev_; }
  ino_t inode() const { return ino_; }
  // Flushes the directory's entries to the disk (a descriptor of its own,
  // opened for the flush); false with errno set.
  bool sync() const;

 private:
  HeldDirectory() = default;
  int fd_ = -1;
  std::string dos_name_;
  std::string host_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// The directories of a run, each held once, found by the DOS name they
// were held under.
class HeldDirectories {
 public:
  // Holds the directory of a DOS name (see HeldDirectory::open); a name
  // held already is kept as it is.
  IoResult<> hold(const std::string& dos_dir);
  // The directory held under that DOS name, or nullptr.
  std::shared_ptr<const HeldDirectory> find(std::string_view dos_dir) const;

 private:
  std::vector<std::shared_ptr<const HeldDirectory>> held_;
};

}  // namespace kelpday
