// File services of the system: the stand-in for the DOS file functions.
// File is an open file, named by its DOS name (see dos_path.h); the other
// services are in replacement_file.h, file_operations.h and
// stale_replacements.h. Operations report success or failure; a File keeps
// the OS's reason (errno) of its last failure with its name (failure()), so
// that command-line modes can tell the user which file failed and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <sys/types.h>

#include "platform/held_directory.h"
#include "platform/host_path.h"
#include "platform/io_failure.h"

namespace kelpday {

// The process's effective user and group, as they are now: a program run
// as root may have taken the system directory's owner's (owner_identity.h),
// which tells effective_ids_changed().
uid_t effective_uid();
gid_t effective_gid();
// Asks the kernel again: after the program changed its identity.
void effective_ids_changed();

// What give_owner_and_group could give an open file.
enum class OwnerGiven { owner_and_group, group, neither };
// Gives an open file an owner and group as far as this process may: both
// for root, the group alone for a member of it, neither otherwise (the file
// keeps its creator's).
OwnerGiven give_owner_and_group(int fd, uid_t uid, gid_t gid);

class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // How a name that is a symbolic link (or a chain of them) is followed.
  //   any      as the kernel follows it;
  //   trusted  for a file to be copied (a prepared file): as root, only a
  //            link whose owner is root or the owner of the file opened,
  //            the kernel's protected_symlinks rule; the open fails (EPERM)
  //            otherwise. A file a BBS user links to is then not copied by
  //            root into a file that user may read. Anyone else may follow
  //            any link: the file's permissions guard it;
  //   none     the name's own file only, for a file of the system's own
  //            that is written in place: a name that is a symbolic link is
  //            refused ("a symbolic link", ELOOP), and so is a file of more
  //            than one name ("has 2 links", EMLINK), whose other names the
  //            writes would reach;
  //   own      a file of the system's own that is written in place
  //            (KELPDAY.LOG, KELPDAY.DAT): a file of one name, as with
  //            none, reached through a symbolic link only when each link
  //            on the way is root's or the file owner's, whoever runs (a
  //            sysop's own link to a log elsewhere works; a BBS user's link
  //            to root's file is refused, EPERM, and nothing is written);
  //   own_read a file of the system's own that is only read (KELPDAY.DAT
  //            for a listing or a pack): links as with own, and any number
  //            of names, which all read the same bytes (a killed import
  //            leaves the schedule a second name, its backup).
  enum class Links { any, trusted, none, own, own_read };

  // Modes as C's fopen, binary: "rb", "rb+", "wb", "wb+", "ab" (the "b" may
  // be left out); "wbx" and "wb+x" create a file that must not exist yet,
  // not even as a symbolic link. Only a regular file (or a symbolic link to
  // one) is opened: a directory fails with EISDIR, a FIFO, device or socket
  // with a reason that says what it is, without waiting for a FIFO's other
  // end. Returns false (failure() says why) when the file cannot be opened.
  bool open(std::string_view dos_name, const char* mode, Links links = Links::any);
  // open() of a file that a directory listing has found already, named
  // relative to a directory's descriptor (see held_directory.h; AT_FDCWD
  // with a host path names it as the path does), without looking the name
  // up again. host_path is the file's host name, for host_path(). `seen` is
  // what a stat of the file showed, when the caller has it: a read-only
  // file or one that is not regular is then refused without a look at the
  // disk; else as open(). Failures are reported under dos_name.
  bool open_at(std::string_view dos_name, const AtName& place, const std::string& host_path,
               const char* mode, const struct stat* seen = nullptr, Links links = Links::any);
  bool is_open() const { return fd_ >= 0; }

  // Reads up to n bytes; fewer at end of file or on error (see failed()).
  std::size_t read(void* buf, std::size_t n);
  // Writes up to n bytes; returns how many were written.
  std::size_t write(const void* buf, std::size_t n);
  // Moves up to n bytes from this file's position to out's in the kernel
  // (sendfile), both positions advanced; returns how many. It never fails:
  // a kernel that cannot, or any error, moves fewer (none), and the caller
  // reads and writes the rest, which tells the failing side by its name.
  std::size_t send_to(File& out, std::size_t n);
  // Sets the position of the next read or write. No call of its own: from
  // a seek on, reads and writes name their offset (pread, pwrite), except
  // in the append modes, where a seek moves the file's own offset.
  bool seek(std::uint64_t offset);
  // Length of the file (the position of its end); nullopt on error.
  std::optional<std::uint64_t> size() const;
  // Whether the file takes a write at `offset`, asked of the system with a
  // write of no bytes (a file open for reading only, or one whose writes
  // fail, does not); nothing is written.
  bool takes_writes(std::uint64_t offset);
  // Flushes the file's data to the disk.
  bool sync();
  // Cuts (or extends) the file to `length` bytes.
  bool truncate(std::uint64_t length);
  // Gives this file the owner, group and mode of another open file, the
  // owner and group as far as this process may (see ReplacementFile).
  bool take_owner_and_mode_of(const File& original);
  // Gives this file an owner and group (as root may); the mode stays.
  bool take_owner(uid_t uid, gid_t gid);
  // Closes; false when the close reported an error. Closing a closed file is
  // a no-op that returns true.
  bool close();

  // What fstat showed of the open file when it was opened: its kind, size,
  // owner and mode then.
  const struct stat& opened_status() const { return st_; }

  // Whether the open file is the one that host_path names now (the same
  // device and inode): false after the name has been given to a new file,
  // as a pack does, or when either cannot be looked at.
  bool is_file_at(const std::string& host_path) const;

  // errno of the last failed operation on this file, 0 if none.
  int error() const { return err_; }
  // The last failure of this file, under its name (err 0 if none).
  IoFailure failure() const { return IoFailure{name_, err_, detail_}; }
  const std::string& name() const { return name_; }
  const std::string& host_path() const { return host_; }

 private:
  friend class ReplacementFile;  // adopts the temporary file it creates
  // Gives an open file the owner, group and mode of `original`. The owner and
  // group are taken as far as this process may give them (all of them for
  // root, the group alone for a member of it, neither otherwise); the mode
  // always. false only when the mode cannot be set. `made`, when given,
  // gets what fstat showed of the file before (st_mode 0 when it could not).
  static bool take_owner_and_mode(int fd, const struct stat& original, struct stat* made = nullptr);
  void fail(int err, std::string detail = {});
  // The open itself, once the name is a host path and the checks are made.
  bool open_checked(int flags, Links links);
  // The walk of Links::trusted: each link from host_ on, to the file
  // opened; false (failure() says why) at a link the rule does not follow.
  bool links_trusted();
  // Whether the file is open and `offset` fits a file offset; records why not.
  bool open_at_offset(std::uint64_t offset);
  int fd_ = -1;
  int err_ = 0;
  std::string detail_;  // the reason of the last failure when not an errno
  struct stat st_ {};
  std::optional<std::uint64_t> at_;  // the position since a seek
  bool appends_ = false;             // opened in an append mode
  std::string name_;
  std::string host_;
  // What the open named: a directory's descriptor (not owned, AT_FDCWD for
  // a host path) and the name relative to it.
  AtName place_;
};

}  // namespace kelpday
