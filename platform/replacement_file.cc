#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/dos_path.h"
#include "platform/file_operations.h"

namespace kelpday {
namespace {

// Six letters or digits for a temporary file's name, as mkstemp makes them,
// from a sequence whose start the kernel's randomness chooses once.
std::string temp_letters() {
  static std::atomic<std::uint64_t> next = [] {
    std::uint64_t seed = 0;
    if (::getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
      struct timespec now {};
      ::clock_gettime(CLOCK_REALTIME, &now);
      seed =
          static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 32);
    }
    return seed;
  }();
  // splitmix64: each value of the sequence well mixed.
  std::uint64_t z = next.fetch_add(0x9E3779B97F4A7C15ULL) + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(6, ' ');
  for (char& c : s) {
    c = kLetters[z % 62];
    z /= 62;
  }
  return s;
}

// Tries of new names before a temporary file is given up (EEXIST).
constexpr int kNameTries = 100;

// The mode a temporary file is made with, for a file of `mode`: the same,
// except that nobody gets more through the file's group than the others
// get while the group may still be another one (the owner and group are
// given after the file is made), and without the set-user-ID and
// set-group-ID bits, which only the owner and group given may carry. A
// file made so needs no change of mode when its group is the one wanted.
mode_t creation_mode(mode_t mode) {
  const mode_t others = mode & 07;
  return (mode & 0707) | (mode & (others << 3));
}

}  // namespace

unsigned int new_file_mode() {
  static const unsigned int mode = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned int>(mask);
  }();
  return mode;
}

ReplacementFile::~ReplacementFile() { abort(); }

void ReplacementFile::fail(int err) {
  err_ = err;
  detail_.clear();
}

bool ReplacementFile::begin(std::string_view dos_dest, Links links) {
  abort();
  err_ = 0;
  detail_.clear();
  dest_name_ = std::string(dos_dest);
  ResolvedPath r = resolve_dos_path(dos_dest);
  if (!r.ok) {
    err_ = r.err;
    detail_ = r.error;
    return false;
  }
  dest_host_ = r.host;
  dir_ = AT_FDCWD;
  if (links == Links::follow && r.exists) {
    std::optional<std::string> target = follow_links(dest_host_);
    if (!target) {
      fail(errno);
      return false;
    }
    dest_host_ = std::move(*target);
  }
  struct stat st {};
  const bool replaces = ::stat(dest_host_.c_str(), &st) == 0;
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
  dest_at_ = dest_host_;
  // Only a regular file hands on its owner and mode: a link to /dev/null
  // replaced by a file must not make a file that anyone may write.
  return create_temp(replaces && S_ISREG(st.st_mode) ? &st : nullptr);
}

bool ReplacementFile::begin_at(std::string_view dos_dest, const std::string& host_dest,
                               const struct stat* replaced, MadeHere* made_here) {
  return begin_in(dos_dest, AtName{AT_FDCWD, host_dest}, host_dest, replaced, made_here);
}

bool ReplacementFile::begin_in(std::string_view dos_dest, const AtName& dest,
                               const std::string& host_dest, const struct stat* replaced,
                               MadeHere* made_here) {
  abort();
  err_ = 0;
  detail_.clear();
  dest_name_ = std::string(dos_dest);
  dest_host_ = host_dest;
  dir_ = dest.dir;
  dest_at_ = dest.name;
  return create_temp(replaced, made_here);
}

bool ReplacementFile::create_temp(const struct stat* replaced, MadeHere* made_here) {
  struct stat st {};
  if (replaced != nullptr) {
    st = *replaced;
  } else {
    st.st_mode = static_cast<mode_t>(new_file_mode());
    st.st_uid = effective_uid();
    st.st_gid = effective_gid();
  }
  const mode_t asked = creation_mode(st.st_mode);
  std::string leaf;
  std::string tmpl;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < kNameTries; ++tries) {
    leaf = std::string(kReplacementTempPrefix) + temp_letters();
    tmpl = host_parent_dir(dest_at_) + "/" + leaf;
    fd = ::openat(dir_, tmpl.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, asked);
    if (fd < 0 && errno != EEXIST) break;
  }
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
  const bool as_wanted = made_here != nullptr && made_here->known && made_here->asked == asked &&
                         made_here->uid == st.st_uid && made_here->gid == st.st_gid &&
                         made_here->mode == (st.st_mode & 07777);
  if (!as_wanted) {
    struct stat made {};
    if (!File::take_owner_and_mode(fd, st, &made)) {
      int err = errno;
      ::close(fd);
      ::unlinkat(dir_, tmpl.c_str(), 0);
      fail(err);
      return false;
    }
    if (made_here != nullptr && made.st_mode != 0) {
      *made_here = MadeHere{true, asked, made.st_uid, made.st_gid, made.st_mode & 07777u};
    }
  }
  // Owned before anything that can throw (memory that runs out), so the
  // destructor removes it.
  tmp_.fd_ = fd;
  tmp_.err_ = 0;
  tmp_.detail_.clear();
  tmp_.at_.reset();
  tmp_.appends_ = false;
  set_id_mode_ = (st.st_mode & 06000) != 0 ? st.st_mode & 07777 : 0;
  tmp_at_ = std::move(tmpl);
  active_ = true;
  // Named once it is owned: making the name may run out of memory.
  tmp_host_ = host_parent_dir(dest_host_) + "/" + leaf;
  // Failures of the temporary file are reported under the destination's name.
  tmp_.name_ = dest_name_;
  tmp_.host_ = tmp_host_;
  return true;
}

bool ReplacementFile::identity(std::uint64_t& dev, std::uint64_t& ino) const {
  struct stat st {};
  if (!active_ || ::fstat(tmp_.fd_, &st) != 0) return false;
  dev = static_cast<std::uint64_t>(st.st_dev);
  ino = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

std::size_t ReplacementFile::write(const void* buf, std::size_t n) {
  std::size_t done = tmp_.write(buf, n);
  if (done < n) fail(tmp_.error());
  return done;
}

std::size_t ReplacementFile::send_from(File& in, std::size_t n) {
  return active_ ? in.send_to(tmp_, n) : 0;
}

bool ReplacementFile::commit(const std::function<bool()>& stop) {
  if (!flush()) return false;
  if (stop && stop()) {
    abort();
    fail(EINTR);
    return false;
  }
  if (!install()) return false;
  if (!sync_dir_at(dir_, host_parent_dir(dest_at_))) {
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
    fail(tmp_.error());
    abort();
    return false;
  }
  return true;
}

bool ReplacementFile::restore_set_id_bits() {
  if (set_id_mode_ == 0 || !active_ || !tmp_.is_open()) return true;
  if (::fchmod(tmp_.fd_, static_cast<mode_t>(set_id_mode_)) == 0) return true;
  fail(errno);
  abort();
  return false;
}

bool ReplacementFile::flush() { return restore_set_id_bits() && temp_step(&File::sync); }

bool ReplacementFile::install() {
  if (!restore_set_id_bits() || !temp_step(&File::close)) return false;
  if (::renameat(dir_, tmp_at_.c_str(), dir_, dest_at_.c_str()) != 0) {
    fail(errno);
    abort();
    return false;
  }
  active_ = false;
  tmp_host_.clear();
  tmp_at_.clear();
  return true;
}

void ReplacementFile::abort() {
  tmp_.close();
  if (active_) {
    ::unlinkat(dir_, tmp_at_.c_str(), 0);
    active_ = false;
  }
  tmp_host_.clear();
  tmp_at_.clear();
}

}  // namespace kelpday
