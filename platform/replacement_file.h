// A new version of a file written beside it and renamed into place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file.h"

struct stat;

namespace kelpday {

// The name of ReplacementFile's temporary files: this prefix and six
// letters or digits, in the destination's directory.
constexpr std::string_view kReplacementTempPrefix = ".kelpday-";

// The mode of a new file under the process's umask (0666 without the bits
// it masks), read once: the programs never change their umask.
unsigned int new_file_mode();

// Writes a new version of a file beside it and renames it into place, so the
// destination is at every moment either the old file or the complete new one.
// The new version keeps the owner, group and mode of the file it replaces:
// all three for root, the mode (and the group, for a member of it) for
// anyone else; a new file gets the umask's mode.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();  // an uncommitted temporary file is removed
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // A destination that is a symbolic link: the link is replaced by the new
  // file, or the link stays and the file it names is replaced (the
  // temporary file then goes beside that file).
  enum class Links { replace, follow };

  // Creates the temporary file in the destination's directory. Fails (false)
  // as creating the destination would: missing directory, no permission, or
  // an existing destination that may not be written (read-only file). An
  // existing destination that is not a regular file gives nothing of its
  // owner and mode to the new one.
  bool begin(std::string_view dos_dest, Links links = Links::replace);
  // What the kernel gave a temporary file this process made in one
  // directory (its owner, group and mode), for the mode asked: a later one
  // made there with the same mode asked gets the same, unless the
  // directory's set-group-ID bit, default ACL or mount changed in between.
  struct MadeHere {
    bool known = false;
    unsigned int asked = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    unsigned int mode = 0;
  };

  // begin() for a destination whose host path is known already (a
  // directory listing has resolved it); `replaced` is what a stat of the
  // existing destination showed, nullptr for a new file. The caller has
  // refused a destination that is a directory or read-only. `made_here`,
  // kept by the caller for the destination's directory: when it says a
  // file made there is given the owner, group and mode wanted, the new
  // temporary file is not looked at again; else it is, and made_here
  // learns what the kernel gave it.
  bool begin_at(std::string_view dos_dest, const std::string& host_dest,
                const struct stat* replaced, MadeHere* made_here = nullptr);
  // begin_at() of a destination named relative to a directory's descriptor
  // (held_directory.h), which stays open until the replacement is done:
  // the temporary file is made, renamed and removed there. host_dest is
  // the destination's host name, for dest_host_path().
  bool begin_in(std::string_view dos_dest, const AtName& dest, const std::string& host_dest,
                const struct stat* replaced, MadeHere* made_here = nullptr);
  std::size_t write(const void* buf, std::size_t n);
  // Up to n bytes of `in` moved into the temporary file by the kernel (see
  // File::send_to): how many; no failure, the caller writes the rest.
  std::size_t send_from(File& in, std::size_t n);
  // Flushes, closes and renames over the destination (an existing
  // destination keeps its host name), then flushes the directory. false on
  // failure: the destination is unchanged, except when only the final flush
  // of the directory failed (the rename has then been made). `stop`, when
  // given, is asked after the flush: true abandons the replacement (the
  // temporary file removed, the destination unchanged), a failure with EINTR.
  bool commit(const std::function<bool()>& stop = {});
  // commit() in two steps, for many files committed together: flush()
  // flushes the temporary file to the disk (it stays open and locked);
  // install() closes it and renames it over the destination, without the
  // flush of the directory (sync_host_dir, once for all of them). false on
  // failure: the destination is unchanged and the temporary file removed.
  bool flush();
  bool install();
  // Sets the set-user-ID and set-group-ID bits of the mode kept again, which
  // a write by a user other than root clears; a failure ends the replacement.
  // flush() and install() call it; a caller that makes the file durable by
  // other means (a syncfs of its file system) calls it before that flush.
  bool restore_set_id_bits();
  // Removes the temporary file; the destination stays as it was.
  void abort();
  int error() const { return err_; }
  // The last failure, under the destination's name (err 0 if none).
  IoFailure failure() const { return IoFailure{dest_name_, err_, detail_}; }
  // The device and inode of the temporary file while one is open, which the
  // destination has once it is installed; false when it cannot be looked at.
  bool identity(std::uint64_t& dev, std::uint64_t& ino) const;
  // Host path of the file the temporary file replaces (through a link
  // followed, the file the link names), once begun.
  const std::string& dest_host_path() const { return dest_host_; }
  // Host path of the temporary file while one is open (for tests).
  const std::string& temp_host_path() const { return tmp_host_; }
  // The temporary file while one is open, as the *at calls name it.
  AtName temp_place() const { return AtName{dir_, tmp_at_}; }

 private:
  void fail(int err);
  // Creates the temporary file beside dest_host_, with the owner and mode of
  // the file it replaces (nullptr: those of a new file).
  bool create_temp(const struct stat* replaced, MadeHere* made_here = nullptr);
  // A step on the open temporary file (its flush, its close); a failure
  // ends the replacement.
  bool temp_step(bool (File::*step)());
  File tmp_;
  unsigned int set_id_mode_ = 0;  // the mode kept, when it has those bits; else 0
  std::string dest_name_;
  std::string dest_host_;
  std::string tmp_host_;
  // The destination and the temporary file as the *at calls name them:
  // from a directory's descriptor (not owned), or AT_FDCWD and host paths.
  int dir_ = AT_FDCWD;
  std::string dest_at_;
  std::string tmp_at_;
  int err_ = 0;
  std::string detail_;  // the reason when not an errno (a name not resolved)
  bool active_ = false;
};

}  // namespace kelpday
