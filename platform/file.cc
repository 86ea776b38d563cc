#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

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
  src = std::move(*s);
  dst = std::move(*d);
  return true;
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
  for (char c : mode) {
    if (c != 'b') m += c;
  }
  if (m == "r") return OpenMode{O_RDONLY, false};
  if (m == "r+") return OpenMode{O_RDWR, true};
  if (m == "w") return OpenMode{O_WRONLY | O_CREAT | O_TRUNC, true};
  if (m == "w+") return OpenMode{O_RDWR | O_CREAT | O_TRUNC, true};
  if (m == "a") return OpenMode{O_WRONLY | O_CREAT | O_APPEND, true};
  if (m == "a+") return OpenMode{O_RDWR | O_CREAT | O_APPEND, true};
  return std::nullopt;
}

}  // namespace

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

bool has_read_only_attribute(const std::string& host_path) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0;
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

void File::fail(int err) {
  err_ = err;
  record_failure(name_, err);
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
    err_ = r.err;
    record_failure(name_, r.err, r.error);
    return false;
  }
  host_ = r.host;
  if (m->writes && r.exists && has_read_only_attribute(host_)) {
    fail(EACCES);
    return false;
  }
  int fd = ::open(host_.c_str(), m->flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    fail(errno);
    return false;
  }
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  }
  if (err != 0) {
    ::close(fd);
    fail(err);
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
  if (fd_ < 0) {
    fail(EBADF);
    return false;
  }
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) {
    fail(EINVAL);
    return false;
  }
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
  mode_t mode = 0;
  struct stat st;
  if (r.exists && ::stat(dest_host_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      fail(EISDIR);
      return false;
    }
    if (has_read_only_attribute(dest_host_)) {
      fail(EACCES);
      return false;
    }
    mode = st.st_mode & 07777;  // the new version keeps the old one's mode
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::string tmpl = host_parent_dir(dest_host_) + "/.kelpday-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    fail(errno);
    return false;
  }
  if (::fchmod(fd, mode) != 0) {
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
  if (!active_ || !tmp_.is_open()) {
    fail(EBADF);
    return false;
  }
  if (!tmp_.sync() || !tmp_.close()) {
    err_ = tmp_.error();
    abort();
    return false;
  }
  if (::rename(tmp_host_.c_str(), dest_host_.c_str()) != 0) {
    fail(errno);
    abort();
    return false;
  }
  active_ = false;
  tmp_host_.clear();
  if (!sync_dir(host_parent_dir(dest_host_))) {
    fail(errno);
    return false;
  }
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
