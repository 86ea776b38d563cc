#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/dos_path.h"
#include "platform/file_operations.h"

namespace kelpday {

ReplacementFile::~ReplacementFile() { abort(); }

void ReplacementFile::fail(int err) {
  err_ = err;
  record_io_failure(dest_name_, err);
}

bool ReplacementFile::begin(std::string_view dos_dest, Links links) {
  abort();
  err_ = 0;
  dest_name_ = std::string(dos_dest);
  ResolvedPath r = resolve_dos_path(dos_dest);
  if (!r.ok) {
    err_ = r.err;
    record_io_failure(dest_name_, r.err, r.error);
    return false;
  }
  dest_host_ = r.host;
  if (links == Links::follow && r.exists) {
    std::optional<std::string> target = follow_links(dest_host_);
    if (!target) {
      fail(errno);
      return false;
    }
    dest_host_ = std::move(*target);
  }
  struct stat st;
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
  // Only a regular file hands on its owner and mode: a link to /dev/null
  // replaced by a file must not make a file that anyone may write.
  return create_temp(replaces && S_ISREG(st.st_mode) ? &st : nullptr);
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
  if (!File::take_owner_and_mode(fd, st)) {
    int err = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    fail(err);
    return false;
  }
  // Owned before anything that can throw (memory that runs out), so the
  // destructor removes it.
  tmp_.fd_ = fd;
  tmp_.err_ = 0;
  set_id_mode_ = (st.st_mode & 06000) != 0 ? st.st_mode & 07777 : 0;
  tmp_host_ = std::move(tmpl);
  active_ = true;
  // Failures of the temporary file are reported under the destination's name.
  tmp_.name_ = dest_name_;
  tmp_.host_ = tmp_host_;
  return true;
}

std::size_t ReplacementFile::write(const void* buf, std::size_t n) {
  std::size_t done = tmp_.write(buf, n);
  if (done < n) err_ = tmp_.error();
  return done;
}

bool ReplacementFile::commit() {
  if (!flush() || !install()) return false;
  if (!sync_host_dir(host_parent_dir(dest_host_))) {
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
