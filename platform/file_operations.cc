#include "platform/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/replacement_file.h"

namespace kelpday {
namespace {

// Resolves a name; on failure records why and returns nullopt.
std::optional<ResolvedPath> resolve_or_fail(std::string_view dos_name) {
  ResolvedPath r = resolve_dos_path(dos_name);
  if (!r.ok) {
    record_io_failure(dos_name, r.err, r.error);
    errno = r.err;
    return std::nullopt;
  }
  return r;
}

bool sync_dir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  errno = err;
  return rc == 0;
}

// Resolves both names of a rename, whose source must exist; on failure
// records why.
bool resolve_rename(std::string_view from, std::string_view to, ResolvedPath& src,
                    ResolvedPath& dst) {
  std::optional<ResolvedPath> s = resolve_or_fail(from);
  if (!s) return false;
  std::optional<ResolvedPath> d = resolve_or_fail(to);
  if (!d) return false;
  if (!s->exists) {
    record_io_failure(from, ENOENT);
    return false;
  }
  // Only a file is moved: a FIFO or device put in a prepared file's place
  // must not take a display file's name. A link to a file is moved as it is.
  struct stat st;
  if (::stat(s->host.c_str(), &st) != 0) {
    record_io_failure(from, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      record_io_failure(from, EISDIR);
    } else {
      record_io_failure(from, EINVAL, not_regular_reason(st.st_mode));
    }
    return false;
  }
  src = std::move(*s);
  dst = std::move(*d);
  return true;
}

}  // namespace

int delete_file(std::string_view dos_name) {
  std::optional<ResolvedPath> r = resolve_or_fail(dos_name);
  if (!r) return 1;
  if (r->exists && has_read_only_attribute(r->host)) {
    record_io_failure(dos_name, EACCES);
    return 1;
  }
  if (::unlink(r->host.c_str()) != 0) {
    record_io_failure(dos_name, errno);
    return 1;
  }
  return 0;
}

int rename_file(std::string_view from, std::string_view to) {
  ResolvedPath src, dst;
  if (!resolve_rename(from, to, src, dst)) return 1;
  if (dst.exists) {
    record_io_failure(to, EEXIST);
    return 1;
  }
  if (::renameat2(AT_FDCWD, src.host.c_str(), AT_FDCWD, dst.host.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without RENAME_NOREPLACE: the target was checked above.
    if (::rename(src.host.c_str(), dst.host.c_str()) == 0) return 0;
  }
  record_io_failure(errno == EEXIST ? to : from, errno);
  return 1;
}

int replace_file(std::string_view from, std::string_view to) {
  ResolvedPath src, dst;
  if (!resolve_rename(from, to, src, dst)) return 1;
  if (dst.exists && has_read_only_attribute(dst.host)) {
    record_io_failure(to, EACCES);
    return 1;
  }
  if (::rename(src.host.c_str(), dst.host.c_str()) != 0) {
    record_io_failure(from, errno);
    return 1;
  }
  return 0;
}

std::optional<std::uint64_t> file_size(std::string_view dos_name) {
  ResolvedPath r = resolve_dos_path(dos_name);
  if (!r.ok || !r.exists) return std::nullopt;
  struct stat st;
  if (::stat(r.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool file_exists(std::string_view dos_name) { return file_size(dos_name).has_value(); }

bool append_text(std::string_view dos_name, std::string_view text) {
  File f;
  if (!f.open(dos_name, "ab")) return false;
  bool ok = f.write(text.data(), text.size()) == text.size();
  return f.close() && ok;
}

int replace_with_copy(std::string_view from, std::string_view to) {
  File in;
  ReplacementFile out;
  if (!in.open(from, "rb") || !out.begin(to)) return 1;
  std::vector<unsigned char> buffer(std::size_t{1} << 16);
  for (;;) {
    const std::size_t got = in.read(buffer.data(), buffer.size());
    if (in.error() != 0 || out.write(buffer.data(), got) != got) return 1;
    if (got < buffer.size()) break;
  }
  return out.commit() ? 0 : 1;
}

int keep_backup(std::string_view dos_name, std::string_view dos_backup) {
  ResolvedPath src, dst;
  if (!resolve_rename(dos_name, dos_backup, src, dst)) return 1;
  struct stat st;
  if (dst.exists && ::lstat(dst.host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      record_io_failure(dos_backup, EISDIR);
      return 1;
    }
    if (has_read_only_attribute(dst.host)) {
      record_io_failure(dos_backup, EACCES);
      return 1;
    }
    if (::unlink(dst.host.c_str()) != 0) {
      record_io_failure(dos_backup, errno);
      return 1;
    }
  }
  // A second name of the same file: its bytes, owner and mode as they are.
  // Of the file a symbolic link names, not of the link, which would show
  // the new schedule once the file it names is replaced.
  if (::linkat(AT_FDCWD, src.host.c_str(), AT_FDCWD, dst.host.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != EMLINK) {
    record_io_failure(dos_backup, errno);
    return 1;
  }
  // A file system without hard links (FAT): a copy.
  return replace_with_copy(dos_name, dos_backup);
}

bool sync_host_dir(const std::string& host_dir) { return sync_dir(host_dir); }

bool sync_parent_dir(std::string_view dos_name) {
  std::optional<ResolvedPath> r = resolve_or_fail(dos_name);
  if (!r) return false;
  if (!sync_dir(host_parent_dir(r->host))) {
    record_io_failure(dos_name, errno);
    return false;
  }
  return true;
}

}  // namespace kelpday
