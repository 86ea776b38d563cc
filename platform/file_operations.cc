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

IoFailure failure(std::string_view name, int err, std::string detail = {}) {
  return IoFailure{std::string(name), err, std::move(detail)};
}

// Resolves a name; on failure, why.
IoResult<ResolvedPath> resolve(std::string_view dos_name) {
  ResolvedPath r = resolve_dos_path(dos_name);
  if (!r.ok) {
    errno = r.err;
    return failure(dos_name, r.err, r.error);
  }
  return r;
}

bool sync_dir(const std::string& dir) { return sync_dir_at(AT_FDCWD, dir); }

}  // namespace

bool sync_dir_at(int dir, const std::string& path) {
  int fd = ::openat(dir, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  errno = err;
  return rc == 0;
}

namespace {

// Resolves both names of a rename, whose source must exist.
IoResult<> resolve_rename(std::string_view from, std::string_view to, ResolvedPath& src,
                          ResolvedPath& dst) {
  IoResult<ResolvedPath> s = resolve(from);
  if (!s) return s.failure();
  IoResult<ResolvedPath> d = resolve(to);
  if (!d) return d.failure();
  if (!s->exists) return failure(from, ENOENT);
  // Only a file is moved: a FIFO or device put in a prepared file's place
  // must not take a display file's name. A link to a file is moved as it is.
  struct stat st {};
  if (::stat(s->host.c_str(), &st) != 0) return failure(from, errno);
  if (!S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return failure(from, EISDIR);
    return failure(from, EINVAL, not_regular_reason(st.st_mode));
  }
  src = std::move(*s);
  dst = std::move(*d);
  return {};
}

}  // namespace

IoResult<> delete_file(std::string_view dos_name) {
  IoResult<ResolvedPath> r = resolve(dos_name);
  if (!r) return r.failure();
  if (r->exists && has_read_only_attribute(r->host)) return failure(dos_name, EACCES);
  if (::unlink(r->host.c_str()) != 0) return failure(dos_name, errno);
  return {};
}

IoResult<> replace_file(std::string_view from, std::string_view to) {
  ResolvedPath src, dst;
  if (IoResult<> r = resolve_rename(from, to, src, dst); !r) return r;
  if (dst.exists && has_read_only_attribute(dst.host)) return failure(to, EACCES);
  if (::renameat(AT_FDCWD, src.host.c_str(), AT_FDCWD, dst.host.c_str()) != 0) {
    return failure(from, errno);
  }
  return {};
}

std::optional<std::uint64_t> file_size(std::string_view dos_name) {
  ResolvedPath r = resolve_dos_path(dos_name);
  if (!r.ok || !r.exists) return std::nullopt;
  struct stat st {};
  if (::stat(r.host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool file_exists(std::string_view dos_name) { return file_size(dos_name).has_value(); }

IoResult<> append_text(std::string_view dos_name, std::string_view text, File::Links links) {
  File f;
  if (!f.open(dos_name, "ab", links)) return f.failure();
  const bool written = f.write(text.data(), text.size()) == text.size();
  const IoFailure write_failure = written ? IoFailure{} : f.failure();
  if (!f.close() && written) return f.failure();
  if (!written) return write_failure;
  return {};
}

namespace {

// Copies the open file `in` into a replacement begun by the caller, then
// puts it in place.
IoResult<> copy_into(File& in, ReplacementFile& out) {
  std::vector<unsigned char> buffer(std::size_t{1} << 16);
  for (;;) {
    const std::size_t got = in.read(buffer.data(), buffer.size());
    if (in.error() != 0) return in.failure();
    if (out.write(buffer.data(), got) != got) return out.failure();
    if (got < buffer.size()) break;
  }
  if (!out.commit()) return out.failure();
  return {};
}

}  // namespace

IoResult<> replace_with_copy(std::string_view from, std::string_view to) {
  File in;
  ReplacementFile out;
  if (!in.open(from, "rb")) return in.failure();
  if (!out.begin(to)) return out.failure();
  return copy_into(in, out);
}

IoResult<> keep_backup(std::string_view dos_name, std::string_view dos_backup) {
  ResolvedPath src, dst;
  if (IoResult<> r = resolve_rename(dos_name, dos_backup, src, dst); !r) return r;
  struct stat st {};
  if (dst.exists && ::lstat(dst.host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return failure(dos_backup, EISDIR);
    if (has_read_only_attribute(dst.host)) return failure(dos_backup, EACCES);
  }
  // A copy, not a second name: the run refuses a data file of two names
  // (its records are written in place, which would change the backup too),
  // and a writer killed between keeping the backup and putting the new file
  // in place left it so. The copy takes the owner, group and mode of the
  // file it keeps (of the file a symbolic link names).
  File in;
  if (!in.open(dos_name, "rb")) return in.failure();
  ReplacementFile out;
  if (!out.begin_at(dos_backup, dst.host, &in.opened_status())) return out.failure();
  return copy_into(in, out);
}

bool sync_host_dir(const std::string& host_dir) { return sync_dir(host_dir); }

IoResult<> sync_parent_dir(std::string_view dos_name) {
  IoResult<ResolvedPath> r = resolve(dos_name);
  if (!r) return r.failure();
  if (!sync_dir(host_parent_dir(r->host))) return failure(dos_name, errno);
  return {};
}

}  // namespace kelpday
