// File services of the system: the stand-in for the DOS file functions.
//
// Files are named by DOS names (see dos_path.h). Operations report success or
// failure; the OS's reason (errno) is kept so that command-line modes can
// tell the user which file failed and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct stat;

namespace kelpday {

// The reason for the last failure of a file operation, for messages:
// "NAME: reason". Empty name when nothing has failed yet.
struct IoFailure {
  std::string name;   // the DOS name as the system formed it
  int err = 0;        // errno, or 0 when the reason is in `detail`
  std::string detail; // set when the reason is not an errno (ambiguous name)
  std::string message() const;  // "NAME: reason"
};
const IoFailure& last_io_failure();
void clear_io_failure();
// Puts back a failure saved earlier, so that work done after a failure (the
// log line of a fatal error) does not hide the failure that caused it.
void set_io_failure(IoFailure failure);

// A file whose mode has no write bit at all stands for a file with the DOS
// read-only attribute: it cannot be opened for writing, replaced or deleted,
// also by root, which the host's permission checks would let through.
bool has_read_only_attribute(const std::string& host_path);
// The same, of what a stat of a file showed.
bool has_read_only_attribute(const struct stat& st);
// Why a file of this kind (st_mode) is not opened or moved: "not a regular
// file (a FIFO)", ...
const char* not_regular_reason(unsigned int st_mode);

// Whether two stats show the same file (device and inode).
bool same_file(const struct stat& a, const struct stat& b);

// The directory part of a host path: "." when it has none, "/" for a name in
// the root.
std::string host_parent_dir(const std::string& host_path);

// The name a host path leads to through symbolic links: the path itself when
// it is not a link, else the file the chain of links ends at, which need not
// exist yet (a dangling link names the file it would create). nullopt with
// errno set when the chain cannot be followed (ELOOP, ...).
std::optional<std::string> follow_links(const std::string& host_path);

class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // Modes as C's fopen, binary: "rb", "rb+", "wb", "wb+", "ab" (the "b" may
  // be left out); "wbx" and "wb+x" create a file that must not exist yet,
  // not even as a symbolic link. Only a regular file (or a symbolic link to
  // one) is opened: a directory fails with EISDIR, a FIFO, device or socket
  // with a reason that says what it is, without waiting for a FIFO's other
  // end. Returns false (and records the failure) when the file cannot be
  // opened.
  bool open(std::string_view dos_name, const char* mode);
  // open() of a file whose host path is known already (a directory listing
  // has found it), without looking the name up again. `seen` is what a stat
  // of the path showed, when the caller has it: a read-only file or one that
  // is not regular is then refused without a look at the disk; else as
  // open(). Failures are reported under dos_name.
  bool open_host(std::string_view dos_name, const std::string& host_path, const char* mode,
                 const struct stat* seen = nullptr);
  bool is_open() const { return fd_ >= 0; }

  // Reads up to n bytes; fewer at end of file or on error (see failed()).
  std::size_t read(void* buf, std::size_t n);
  // Writes up to n bytes; returns how many were written.
  std::size_t write(const void* buf, std::size_t n);
  bool seek(std::uint64_t offset);
  // Length of the file (the position of its end); nullopt on error.
  std::optional<std::uint64_t> size() const;
  // Flushes the file's data to the disk.
  bool sync();
  // Cuts (or extends) the file to `length` bytes.
  bool truncate(std::uint64_t length);
  // Gives this file the owner, group and mode of another open file, the
  // owner and group as far as this process may (see ReplacementFile).
  bool take_owner_and_mode_of(const File& original);
  // Closes; false when the close reported an error. Closing a closed file is
  // a no-op that returns true.
  bool close();

  // For a file opened by name to be copied (a prepared file): false (the
  // failure recorded) when this process is root and the name led through a
  // symbolic link whose owner is neither root nor the owner of the file
  // opened, the kernel's protected_symlinks rule. A file a BBS user links
  // to is then not copied by root into a file that user may read. Anyone
  // else may follow any link: the file's permissions guard it.
  bool opened_through_trusted_links();

  // Whether the open file is the one that host_path names now (the same
  // device and inode): false after the name has been given to a new file,
  // as a pack does, or when either cannot be looked at.
  bool is_file_at(const std::string& host_path) const;

  // errno of the last failed operation on this file, 0 if none.
  int error() const { return err_; }
  const std::string& name() const { return name_; }
  const std::string& host_path() const { return host_; }

 private:
  friend class ReplacementFile;  // adopts the temporary file it creates
  void fail(int err, std::string detail = {});
  // The open itself, once the name is a host path and the checks are made.
  bool open_checked(int flags);
  // Whether the file is open and `offset` fits a file offset; records why not.
  bool open_at_offset(std::uint64_t offset);
  int fd_ = -1;
  int err_ = 0;
  std::string name_;
  std::string host_;
};

// DOS delete: 0 on success, 1 on failure.
int delete_file(std::string_view dos_name);
// DOS rename: fails when the new name exists. 0 on success, 1 on failure.
// Only a regular file (or a link to one) is renamed, by rename_file and
// replace_file alike.
int rename_file(std::string_view from, std::string_view to);
// Rename that replaces an existing target atomically (POSIX rename).
int replace_file(std::string_view from, std::string_view to);
// Replaces (or creates) `to` with a copy of the file `from`, through a
// ReplacementFile. 0 on success, 1 on failure (`to` as it was).
int replace_with_copy(std::string_view from, std::string_view to);
// Keeps a file also under a backup name, replacing an existing backup: a
// second name of the same file (a hard link), or a copy where the file
// system has no links. A later replacement of the file leaves the backup
// as it was. 0 on success, 1 on failure.
int keep_backup(std::string_view dos_name, std::string_view dos_backup);
// Size of a file by name (the find-first stand-in); nullopt when not found.
std::optional<std::uint64_t> file_size(std::string_view dos_name);
// Whether a name resolves to an existing file.
bool file_exists(std::string_view dos_name);
// Appends text to a file, creating it when missing, opened with O_APPEND for
// this one write and closed again. false when it cannot be opened or written.
bool append_text(std::string_view dos_name, std::string_view text);
// Flushes the directory that holds a file, so a rename is on disk.
bool sync_parent_dir(std::string_view dos_name);
// Flushes a directory by its host path; false with errno set on failure.
bool sync_host_dir(const std::string& host_dir);

// The name of ReplacementFile's temporary files: this prefix and six
// letters or digits, in the destination's directory.
constexpr std::string_view kReplacementTempPrefix = ".kelpday-";
// Removes the temporary files that replacements of killed runs left in a
// directory (regular files named as above, nothing else). A replacement
// under way keeps a lock on its temporary file, and such a file stays.
// Returns how many were removed.
std::size_t remove_stale_replacements(std::string_view dos_dir);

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
  // begin() for a destination whose host path is known already (a
  // directory listing has resolved it); `replaced` is what a stat of the
  // existing destination showed, nullptr for a new file. The caller has
  // refused a destination that is a directory or read-only.
  bool begin_at(std::string_view dos_dest, const std::string& host_dest,
                const struct stat* replaced);
  std::size_t write(const void* buf, std::size_t n);
  // Flushes, closes and renames over the destination (an existing
  // destination keeps its host name), then flushes the directory. false on
  // failure: the destination is unchanged, except when only the final flush
  // of the directory failed (the rename has then been made).
  bool commit();
  // commit() in two steps, for many files committed together: flush()
  // flushes the temporary file to the disk (it stays open and locked);
  // install() closes it and renames it over the destination, without the
  // flush of the directory (sync_host_dir, once for all of them). false on
  // failure: the destination is unchanged and the temporary file removed.
  bool flush();
  bool install();
  // Removes the temporary file; the destination stays as it was.
  void abort();
  int error() const { return err_; }
  // Host path of the temporary file while one is open (for tests).
  const std::string& temp_host_path() const { return tmp_host_; }

 private:
  void fail(int err);
  // Creates the temporary file beside dest_host_, with the owner and mode of
  // the file it replaces (nullptr: those of a new file).
  bool create_temp(const struct stat* replaced);
  // A step on the open temporary file (its flush, its close); a failure
  // ends the replacement.
  bool temp_step(bool (File::*step)());
  File tmp_;
  std::string dest_name_;
  std::string dest_host_;
  std::string tmp_host_;
  int err_ = 0;
  bool active_ = false;
};

}  // namespace kelpday
