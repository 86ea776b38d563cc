#include "platform/file.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/fd_write.h"

namespace kelpday {
namespace {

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

}  // namespace

namespace {

// Asked of the kernel once, and again only when the program changes them:
// every replaced file and every opened one asks.
struct EffectiveIds {
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
};
EffectiveIds& effective_ids() {
  static EffectiveIds ids;
  return ids;
}

}  // namespace

uid_t effective_uid() { return effective_ids().uid; }

gid_t effective_gid() { return effective_ids().gid; }

void effective_ids_changed() { effective_ids() = EffectiveIds{}; }

OwnerGiven give_owner_and_group(int fd, uid_t uid, gid_t gid) {
  if (::fchown(fd, uid, gid) == 0) return OwnerGiven::owner_and_group;
  if (::fchown(fd, static_cast<uid_t>(-1), gid) == 0) return OwnerGiven::group;
  return OwnerGiven::neither;
}

bool File::take_owner_and_mode(int fd, const struct stat& original, struct stat* made) {
  struct stat now {};
  const bool seen = ::fstat(fd, &now) == 0;
  if (made != nullptr) {
    *made = now;
    if (!seen) made->st_mode = 0;
  }
  const bool owned = seen && now.st_uid == original.st_uid && now.st_gid == original.st_gid;
  if (seen && !owned) give_owner_and_group(fd, original.st_uid, original.st_gid);
  // A file that has its owner and group already and the mode wanted (the
  // umask or a default ACL took nothing from it) is left as it is.
  if (owned && (now.st_mode & 07777) == (original.st_mode & 07777)) return true;
  // After the owner: changing it may clear the set-user-ID and set-group-ID bits.
  return ::fchmod(fd, original.st_mode & 07777) == 0;
}

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      err_(other.err_),
      detail_(std::move(other.detail_)),
      st_(other.st_),
      at_(std::exchange(other.at_, std::nullopt)),
      appends_(other.appends_),
      name_(std::move(other.name_)),
      host_(std::move(other.host_)),
      place_(std::move(other.place_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    err_ = other.err_;
    detail_ = std::move(other.detail_);
    st_ = other.st_;
    at_ = std::exchange(other.at_, std::nullopt);
    appends_ = other.appends_;
    name_ = std::move(other.name_);
    host_ = std::move(other.host_);
    place_ = std::move(other.place_);
  }
  return *this;
}

void File::fail(int err, std::string detail) {
  err_ = err;
  detail_ = std::move(detail);
}

bool File::open(std::string_view dos_name, const char* mode, Links links) {
  close();
  err_ = 0;
  detail_.clear();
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
  place_ = AtName{AT_FDCWD, host_};
  if (m->writes && r.exists && has_read_only_attribute(host_)) {
    fail(EACCES);
    return false;
  }
  // A device, FIFO or socket is refused before it is opened at all (opening
  // some devices does something); the check after the open closes the gap.
  // With Links::none the name itself is looked at, so that a link to a
  // FIFO is refused as a link.
  struct stat st {};
  const bool own_name = links == Links::none;
  if (r.exists && (m->flags & O_EXCL) == 0 &&
      (own_name ? ::lstat(host_.c_str(), &st) : ::stat(host_.c_str(), &st)) == 0) {
    if (S_ISLNK(st.st_mode)) {
      fail(ELOOP, "a symbolic link");
      return false;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      fail(EINVAL, not_regular_reason(st.st_mode));
      return false;
    }
  }
  return open_checked(m->flags, links);
}

bool File::open_at(std::string_view dos_name, const AtName& place, const std::string& host_path,
                   const char* mode, const struct stat* seen, Links links) {
  close();
  err_ = 0;
  detail_.clear();
  name_ = std::string(dos_name);
  host_ = host_path;
  place_ = place;
  std::optional<OpenMode> m = parse_mode(mode == nullptr ? "" : mode);
  if (!m) {
    fail(EINVAL);
    return false;
  }
  struct stat st {};
  if (seen == nullptr && (m->flags & O_EXCL) == 0 &&
      ::fstatat(place_.dir, place_.name.c_str(), &st, 0) == 0) {
    seen = &st;
  }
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
  return open_checked(m->flags, links);
}

bool File::open_checked(int flags, Links links) {
  // O_NONBLOCK for the open only: a FIFO put in a file's place cannot hold
  // the program until someone writes to it.
  flags |= O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // As root, a file to be copied is opened without following a link first:
  // a name that is no link passes the rule at once. Only a link (ELOOP)
  // is followed, and its chain walked once the file is open.
  const bool rule = (links == Links::trusted && effective_uid() == 0) || links == Links::own ||
                    links == Links::own_read;
  const bool own_name = links == Links::none;
  const bool one_name = own_name || links == Links::own;
  // A file of one name is cut only once it is known to be one; a link is
  // followed only to a file that is there, and cut once the link passed.
  const bool cut = one_name && (flags & O_TRUNC) != 0;
  if (cut) flags &= ~O_TRUNC;
  const char* at = place_.name.c_str();
  int fd = ::openat(place_.dir, at, rule || own_name ? flags | O_NOFOLLOW : flags, 0666);
  const bool through_link = rule && fd < 0 && errno == ELOOP;
  if (through_link) fd = ::openat(place_.dir, at, flags & ~(O_CREAT | O_TRUNC), 0666);
  if (fd < 0) {
    const int err = errno;
    struct stat link {};
    if (own_name && err == ELOOP && ::fstatat(place_.dir, at, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(link.st_mode)) {
      fail(err, "a symbolic link");
    } else {
      fail(err);
    }
    return false;
  }
  int err = 0;
  std::string detail;
  struct stat& st = st_;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = EINVAL;
    detail = not_regular_reason(st.st_mode);
  } else if (one_name && st.st_nlink != 1) {
    err = EMLINK;
    detail = "has " + std::to_string(st.st_nlink) + " links";
  }
  // O_NONBLOCK stays: it changes nothing for a regular file's reads and
  // writes, the only files kept open.
  if (err != 0) {
    ::close(fd);
    fail(err, std::move(detail));
    return false;
  }
  fd_ = fd;
  at_.reset();
  appends_ = (flags & O_APPEND) != 0;
  if (through_link && !links_trusted()) {
    ::close(std::exchange(fd_, -1));  // the rule's failure is the one kept
    return false;
  }
  if ((cut || (through_link && (flags & O_TRUNC) != 0)) && ::ftruncate(fd_, 0) != 0) {
    fail(errno);
    ::close(std::exchange(fd_, -1));
    return false;
  }
  return true;
}

bool File::links_trusted() {
  const struct stat& opened = st_;
  // Each link of the chain is looked at from the directory the open named
  // the file from (an absolute link text leaves it).
  std::string path = place_.name;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    if (::fstatat(place_.dir, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      fail(errno);
      return false;
    }
    if (!S_ISLNK(st.st_mode)) {
      // The end of the chain must be the file that was opened: a name
      // changed in between is not trusted either.
      if (same_file(st, opened)) return true;
      fail(EPERM, "changed while it was opened: not copied");
      return false;
    }
    if (st.st_uid != 0 && st.st_uid != opened.st_uid) {
      fail(EPERM,
           "a symbolic link of user " + std::to_string(st.st_uid) + " to a file of user " +
               std::to_string(opened.st_uid) +
               (effective_uid() == 0 ? ": not followed by a run as root" : ": not followed"));
      return false;
    }
    std::vector<char> text(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlinkat(place_.dir, path.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<std::size_t>(n) >= text.size()) {
      fail(n < 0 ? errno : ENAMETOOLONG);
      return false;
    }
    const std::string target(text.data(), static_cast<std::size_t>(n));
    path = target.starts_with('/') ? target : host_parent_dir(path) + "/" + target;
  }
  fail(ELOOP);
  return false;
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
  struct stat st {};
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

bool File::take_owner(uid_t uid, gid_t gid) {
  if (fd_ < 0) {
    fail(EBADF);
    return false;
  }
  if (::fchown(fd_, uid, gid) != 0) {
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

bool File::takes_writes(std::uint64_t offset) {
  if (!open_at_offset(offset)) return false;
  static const char kNothing[1] = {};
  ssize_t rc;
  while ((rc = ::pwrite(fd_, kNothing, 0, static_cast<off_t>(offset))) < 0 && errno == EINTR) {
  }
  if (rc < 0) {
    fail(errno);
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
    const ssize_t got = at_ ? ::pread(fd_, p + done, n - done, static_cast<off_t>(*at_ + done))
                            : ::read(fd_, p + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      break;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  if (at_) *at_ += done;
  return done;
}

std::size_t File::write(const void* buf, std::size_t n) {
  if (fd_ < 0) {
    fail(EBADF);
    return 0;
  }
  int err = 0;
  const std::size_t done = at_ ? pwrite_all(fd_, buf, n, *at_, err) : write_all(fd_, buf, n, err);
  if (at_) *at_ += done;
  if (done < n) fail(err);
  return done;
}

std::size_t File::send_to(File& out, std::size_t n) {
  // sendfile writes at out's own offset: only where that is out's position.
  if (fd_ < 0 || out.fd_ < 0 || out.appends_ || out.at_) return 0;
  off_t from = at_ ? static_cast<off_t>(*at_) : 0;
  std::size_t done = 0;
  while (done < n) {
    const ssize_t moved = ::sendfile(out.fd_, fd_, at_ ? &from : nullptr, n - done);
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) break;
    done += static_cast<std::size_t>(moved);
  }
  if (at_) *at_ += done;
  return done;
}

bool File::seek(std::uint64_t offset) {
  if (!open_at_offset(offset)) return false;
  if (!appends_) {
    at_ = offset;
    return true;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    fail(errno);
    return false;
  }
  return true;
}

std::optional<std::uint64_t> File::size() const {
  struct stat st {};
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
  at_.reset();
  if (fd_ < 0) return true;
  int rc = ::close(std::exchange(fd_, -1));
  if (rc != 0 && errno != EINTR) {
    fail(errno);
    return false;
  }
  return true;
}

}  // namespace kelpday
