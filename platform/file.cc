#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/fd_write.h"

namespace kelpday {
namespace {

IoFailure g_last_failure;

void record_failure(std::string_view name, int err, std::string detail = {}) {
  g_last_failure.name = std::string(name);
  g_last_failure.err = err;
  g_last_failure.detail = std::move(detail);
}

// Resolves a name; on failure records why and returns nullopt.
std::optional<ResolvedPath> resolve_or_fail(std::string_view dos_name) {
  ResolvedPath r = resolve_dos_path(dos_name);
  if (!r.ok) {
    record_failure(dos_name, r.err, r.error);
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


struct OpenMode {
  int flags = 0;
  bool writes = false;
};

std::optional<OpenMode> parse_mode(std::string_view mode) {
  std::string m;
  bool exclusive = false;
  for (char c : mode) {
    if (c == 'x') {
      exclusive = true;
    } else if (c != 'b') {
      m += c;
    }
  }
  std::optional<OpenMode> r;
  if (m == "r") r = OpenMode{O_RDONLY, false};
  if (m == "r+") r = OpenMode{O_RDWR, true};
  if (m == "w") r = OpenMode{O_WRONLY | O_CREAT | O_TRUNC, true};
  if (m == "w+") r = OpenMode{O_RDWR | O_CREAT | O_TRUNC, true};
  if (m == "a") r = OpenMode{O_WRONLY | O_CREAT | O_APPEND, true};
  if (m == "a+") r = OpenMode{O_RDWR | O_CREAT | O_APPEND, true};
  if (exclusive) {
    // C11's "x": only with "w", the file must not exist, not even as a link.
    if (!r || m[0] != 'w') return std::nullopt;
    r->flags |= O_EXCL | O_NOFOLLOW;
  }
  return r;
}

// Gives an open file the owner, group and mode of `original`. The owner and
// group are taken as far as this process may give them (all of them for
// root, the group alone for a member of it, neither otherwise); the mode
// always. false only when the mode cannot be set.
bool take_owner_and_mode(int fd, const struct stat& original) {
  struct stat now;
  if (::fstat(fd, &now) == 0 && (now.st_uid != original.st_uid || now.st_gid != original.st_gid)) {
    if (::fchown(fd, original.st_uid, original.st_gid) != 0) {
      (void)::fchown(fd, static_cast<uid_t>(-1), original.st_gid);
    }
  }
  // After the owner: changing it may clear the set-user-ID and set-group-ID bits.
  return ::fchmod(fd, original.st_mode & 07777) == 0;
}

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

// Resolves both names of a rename, whose source must exist; on failure
// records why.
bool resolve_rename(std::string_view from, std::string_view to, ResolvedPath& src,
                    ResolvedPath& dst) {
  std::optional<ResolvedPath> s = resolve_or_fail(from);
  if (!s) return false;
  std::optional<ResolvedPath> d = resolve_or_fail(to);
  if (!d) return false;
  if (!s->exists) {
    record_failure(from, ENOENT);
    return false;
  }
  // Only a file is moved: a FIFO or device put in a prepared file's place
  // must not take a display file's name. A link to a file is moved as it is.
  struct stat st;
  if (::stat(s->host.c_str(), &st) != 0) {
    record_failure(from, errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      record_failure(from, EISDIR);
    } else {
      record_failure(from, EINVAL, not_regular_reason(st.st_mode));
    }
    return false;
  }
  src = std::move(*s);
  dst = std::move(*d);
  return true;
}

}  // namespace

const char* not_regular_reason(unsigned int st_mode) {
  const mode_t mode = static_cast<mode_t>(st_mode);
  if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
  if (S_ISCHR(mode)) return "not a regular file (a character device)";
  if (S_ISBLK(mode)) return "not a regular file (a block device)";
  if (S_ISSOCK(mode)) return "not a regular file (a socket)";
  return "not a regular file";
}

std::string IoFailure::message() const {
  std::string reason = detail.empty() ? std::string(std::strerror(err)) : detail;
  return name + ": " + reason;
}

const IoFailure& last_io_failure() { return g_last_failure; }
void clear_io_failure() { g_last_failure = IoFailure{}; }
void set_io_failure(IoFailure failure) { g_last_failure = std::move(failure); }

std::string host_parent_dir(const std::string& host_path) {
  const std::size_t slash = host_path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

bool has_read_only_attribute(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
}

bool has_read_only_attribute(const std::string& host_path) {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0 && has_read_only_attribute(st);
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      err_(other.err_),
      name_(std::move(other.name_)),
      host_(std::move(other.host_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    err_ = other.err_;
    name_ = std::move(other.name_);
    host_ = std::move(other.host_);
  }
  return *this;
}

void File::fail(int err, std::string detail) {
  err_ = err;
  record_failure(name_, err, std::move(detail));
}

bool File::open(std::string_view dos_name, const char* mode) {
  close();
  err_ = 0;
  name_ = std::string(dos_name);
  host_.clear();
  std::optional<OpenMode> m = parse_mode(mode == nullptr ? "" : mode);
  if (!m) {
    fail(EINVAL);
    return false;
  }
  ResolvedPath r = resolve_dos_path(dos_name);
  if (!r.ok) {
    fail(r.err, r.error);
    return false;
  }
  host_ = r.host;
  if (m->writes && r.exists && has_read_only_attribute(host_)) {
    fail(EACCES);
    return false;
  }
  // A device, FIFO or socket is refused before it is opened at all (opening
  // some devices does something); the check after the open closes the gap.
  struct stat st;
  if (r.exists && (m->flags & O_EXCL) == 0 && ::stat(host_.c_str(), &st) == 0 &&
      !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    fail(EINVAL, not_regular_reason(st.st_mode));
    return false;
  }
  return open_checked(m->flags);
}

bool File::open_host(std::string_view dos_name, const std::string& host_path, const char* mode,
                     const struct stat* seen) {
  close();
  err_ = 0;
  name_ = std::string(dos_name);
  host_ = host_path;
  std::optional<OpenMode> m = parse_mode(mode == nullptr ? "" : mode);
  if (!m) {
    fail(EINVAL);
    return false;
  }
  struct stat st;
  if (seen == nullptr && (m->flags & O_EXCL) == 0 && ::stat(host_.c_str(), &st) == 0) seen = &st;
  if (seen != nullptr) {
    if (m->writes && has_read_only_attribute(*seen)) {
      fail(EACCES);
      return false;
    }
    if (!S_ISREG(seen->st_mode) && !S_ISDIR(seen->st_mode)) {
      fail(EINVAL, not_regular_reason(seen->st_mode));
      return false;
    }
  }
  return open_checked(m->flags);
}

bool File::open_checked(int flags) {
  // O_NONBLOCK for the open only: a FIFO put in a file's place cannot hold
  // the program until someone writes to it.
  int fd = ::open(host_.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    fail(errno);
    return false;
  }
  int err = 0;
  std::string detail;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = EINVAL;
    detail = not_regular_reason(st.st_mode);
  }
  // O_NONBLOCK stays: it changes nothing for a regular file's reads and
  // writes, the only files kept open.
  if (err != 0) {
    ::close(fd);
    fail(err, std::move(detail));
    return false;
  }
  fd_ = fd;
  return true;
}

bool File::is_file_at(const std::string& host_path) const {
  struct stat open_st {};
  struct stat path_st {};
  if (fd_ < 0 || ::fstat(fd_, &open_st) != 0 || ::stat(host_path.c_str(), &path_st) != 0) {
    return false;
  }
  return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
}

bool File::take_owner_and_mode_of(const File& original) {
  struct stat st;
  if (fd_ < 0 || original.fd_ < 0) {
    fail(EBADF);
    return false;
  }
  if (::fstat(original.fd_, &st) != 0 || !take_owner_and_mode(fd_, st)) {
    fail(errno);
    return false;
  }
  return true;
}

bool File::open_at_offset(std::uint64_t offset) {
  if (fd_ < 0) {
    fail(EBADF);
    return false;
  }
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
    fail(EINVAL);
    return false;
  }
  return true;
}

bool File::truncate(std::uint64_t length) {
  if (!open_at_offset(length)) return false;
  int rc;
  while ((rc = ::ftruncate(fd_, static_cast<off_t>(length))) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    fail(errno);
    return false;
  }
  return true;
}

std::size_t File::read(void* buf, std::size_t n) {
  if (fd_ < 0) {
    fail(EBADF);
    return 0;
  }
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::read(fd_, p + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t File::write(const void* buf, std::size_t n) {
  if (fd_ < 0) {
    fail(EBADF);
    return 0;
  }
  int err = 0;
  std::size_t done = write_all(fd_, buf, n, err);
  if (done < n) fail(err);
  return done;
}

bool File::seek(std::uint64_t offset) {
  if (!open_at_offset(offset)) return false;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    fail(errno);
    return false;
  }
  return true;
}

std::optional<std::uint64_t> File::size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool File::sync() {
  if (fd_ < 0) {
    fail(EBADF);
    return false;
  }
  if (::fsync(fd_) != 0) {
    fail(errno);
    return false;
  }
  return true;
}

bool File::close() {
  if (fd_ < 0) return true;
  int rc = ::close(std::exchange(fd_, -1));
  if (rc != 0 && errno != EINTR) {
    fail(errno);
    return false;
  }
  return true;
}

int delete_file(std::string_view dos_name) {
  std::optional<ResolvedPath> r = resolve_or_fail(dos_name);
  if (!r) return 1;
  if (r->exists && has_read_only_attribute(r->host)) {
    record_failure(dos_name, EACCES);
    return 1;
  }
  if (::unlink(r->host.c_str()) != 0) {
    record_failure(dos_name, errno);
    return 1;
  }
  return 0;
}

int rename_file(std::string_view from, std::string_view to) {
  ResolvedPath src, dst;
  if (!resolve_rename(from, to, src, dst)) return 1;
  if (dst.exists) {
    record_failure(to, EEXIST);
    return 1;
  }
  if (::renameat2(AT_FDCWD, src.host.c_str(), AT_FDCWD, dst.host.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without RENAME_NOREPLACE: the target was checked above.
    if (::rename(src.host.c_str(), dst.host.c_str()) == 0) return 0;
  }
  record_failure(errno == EEXIST ? to : from, errno);
  return 1;
}

int replace_file(std::string_view from, std::string_view to) {
  ResolvedPath src, dst;
  if (!resolve_rename(from, to, src, dst)) return 1;
  if (dst.exists && has_read_only_attribute(dst.host)) {
    record_failure(to, EACCES);
    return 1;
  }
  if (::rename(src.host.c_str(), dst.host.c_str()) != 0) {
    record_failure(from, errno);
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
      record_failure(dos_backup, EISDIR);
      return 1;
    }
    if (has_read_only_attribute(dst.host)) {
      record_failure(dos_backup, EACCES);
      return 1;
    }
    if (::unlink(dst.host.c_str()) != 0) {
      record_failure(dos_backup, errno);
      return 1;
    }
  }
  // A second name of the same file: its bytes, owner and mode as they are.
  if (::link(src.host.c_str(), dst.host.c_str()) == 0) return 0;
  if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != EMLINK) {
    record_failure(dos_backup, errno);
    return 1;
  }
  // A file system without hard links (FAT): a copy.
  return replace_with_copy(dos_name, dos_backup);
}

std::size_t remove_stale_replacements(std::string_view dos_dir) {
  std::optional<ResolvedPath> r = resolve_or_fail(dos_dir);
  if (!r) return 0;
  const int dir = ::open(r->host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    record_failure(dos_dir, errno);
    return 0;
  }
  DIR* d = ::fdopendir(dir);
  if (d == nullptr) {
    record_failure(dos_dir, errno);
    ::close(dir);
    return 0;
  }
  std::size_t removed = 0;
  while (const dirent* e = ::readdir(d)) {
    if (!is_replacement_temp_name(e->d_name)) continue;
    // Only regular files: the temporary files are made so, and an entry of
    // another kind under such a name is somebody else's.
    struct stat st;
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

bool sync_host_dir(const std::string& host_dir) { return sync_dir(host_dir); }

bool sync_parent_dir(std::string_view dos_name) {
  std::optional<ResolvedPath> r = resolve_or_fail(dos_name);
  if (!r) return false;
  if (!sync_dir(host_parent_dir(r->host))) {
    record_failure(dos_name, errno);
    return false;
  }
  return true;
}

ReplacementFile::~ReplacementFile() { abort(); }

void ReplacementFile::fail(int err) {
  err_ = err;
  record_failure(dest_name_, err);
}

bool ReplacementFile::begin(std::string_view dos_dest) {
  abort();
  err_ = 0;
  dest_name_ = std::string(dos_dest);
  ResolvedPath r = resolve_dos_path(dos_dest);
  if (!r.ok) {
    err_ = r.err;
    record_failure(dest_name_, r.err, r.error);
    return false;
  }
  dest_host_ = r.host;
  struct stat st;
  const bool replaces = r.exists && ::stat(dest_host_.c_str(), &st) == 0;
  if (replaces) {
    if (S_ISDIR(st.st_mode)) {
      fail(EISDIR);
      return false;
    }
    if (has_read_only_attribute(st)) {
      fail(EACCES);
      return false;
    }
  }
  return create_temp(replaces ? &st : nullptr);
}

bool ReplacementFile::begin_at(std::string_view dos_dest, const std::string& host_dest,
                               const struct stat* replaced) {
  abort();
  err_ = 0;
  dest_name_ = std::string(dos_dest);
  dest_host_ = host_dest;
  return create_temp(replaced);
}

bool ReplacementFile::create_temp(const struct stat* replaced) {
  struct stat st;
  if (replaced != nullptr) {
    st = *replaced;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    st.st_mode = 0666 & ~mask;
    st.st_uid = ::geteuid();
    st.st_gid = ::getegid();
  }
  std::string tmpl = host_parent_dir(dest_host_) + "/" + std::string(kReplacementTempPrefix) + "XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    fail(errno);
    return false;
  }
  // Locked while it is being written, so that a clean-up of stale temporary
  // files (remove_stale_replacements) passes it over. A new file: nobody
  // else holds it.
  (void)::flock(fd, LOCK_EX | LOCK_NB);
  // The new version keeps the owner, group and mode of the file it replaces,
  // so that a run as root leaves the BBS its own files.
  if (!take_owner_and_mode(fd, st)) {
    int err = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    fail(err);
    return false;
  }
  // Failures of the temporary file are reported under the destination's name.
  tmp_.fd_ = fd;
  tmp_.err_ = 0;
  tmp_.name_ = dest_name_;
  tmp_.host_ = tmpl;
  tmp_host_ = tmpl;
  active_ = true;
  return true;
}

std::size_t ReplacementFile::write(const void* buf, std::size_t n) {
  std::size_t done = tmp_.write(buf, n);
  if (done < n) err_ = tmp_.error();
  return done;
}

bool ReplacementFile::commit() {
  if (!flush() || !install()) return false;
  if (!sync_dir(host_parent_dir(dest_host_))) {
    fail(errno);
    return false;
  }
  return true;
}

bool ReplacementFile::temp_step(bool (File::*step)()) {
  if (!active_ || !tmp_.is_open()) {
    fail(EBADF);
    return false;
  }
  if (!(tmp_.*step)()) {
    err_ = tmp_.error();
    abort();
    return false;
  }
  return true;
}

bool ReplacementFile::flush() { return temp_step(&File::sync); }

bool ReplacementFile::install() {
  if (!temp_step(&File::close)) return false;
  if (::rename(tmp_host_.c_str(), dest_host_.c_str()) != 0) {
    fail(errno);
    abort();
    return false;
  }
  active_ = false;
  tmp_host_.clear();
  return true;
}

void ReplacementFile::abort() {
  tmp_.close();
  if (active_) {
    ::unlink(tmp_host_.c_str());
    active_ = false;
  }
  tmp_host_.clear();
}

}  // namespace kelpday
