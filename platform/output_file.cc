#include "platform/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/dos_path.h"
#include "platform/fd_write.h"

namespace kelpday {

IoResult<OutputTarget> find_output_target(std::string_view dos_name) {
  OutputTarget t;
  t.name = std::string(dos_name);
  auto failed = [&](int err, std::string detail = {}) -> IoResult<OutputTarget> {
    return IoFailure{t.name, err, std::move(detail)};
  };
  const ResolvedPath r = resolve_dos_path(dos_name);
  if (!r.ok) return failed(r.err, r.error);
  if (::stat(r.host.c_str(), &t.st) == 0 && !S_ISREG(t.st.st_mode)) {
    if (S_ISDIR(t.st.st_mode)) return failed(EISDIR);
    // A FIFO or a device is written through the name as given, which also
    // reaches what the links of /proc lead to (/dev/stdout to a pipe).
    t.kind = OutputTarget::Kind::in_place;
    t.host = r.host;
    return t;
  }
  const std::optional<std::string> host = follow_links(r.host);
  if (!host) return failed(errno);
  t.host = *host;
  if (::stat(t.host.c_str(), &t.st) != 0) {
    if (errno != ENOENT) return failed(errno);
    t.kind = OutputTarget::Kind::new_file;
    return t;
  }
  if (!S_ISREG(t.st.st_mode)) return failed(EINVAL, not_regular_reason(t.st.st_mode));
  if (has_read_only_attribute(t.st)) return failed(EACCES);
  t.kind = OutputTarget::Kind::regular;
  return t;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::fail(int err) { failure_ = IoFailure{target_.name, err, {}}; }

IoFailure OutputFile::failure() const {
  return target_.kind == OutputTarget::Kind::in_place ? failure_ : replacement_.failure();
}

bool OutputFile::begin(const OutputTarget& target) {
  target_ = target;
  if (target.kind != OutputTarget::Kind::in_place) {
    return replacement_.begin_at(target.name, target.host,
                                 target.kind == OutputTarget::Kind::regular ? &target.st : nullptr);
  }
  // As a shell's "> FILE": a FIFO waits for its reader here.
  fd_ = ::open(target.host.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    fail(errno);
    return false;
  }
  return true;
}

bool OutputFile::write(const void* buf, std::size_t n) {
  if (fd_ < 0) return replacement_.write(buf, n) == n;
  int err = 0;
  if (write_all(fd_, buf, n, err) == n) return true;
  fail(err);
  return false;
}

bool OutputFile::finish() {
  if (fd_ < 0) return replacement_.commit();
  // fd_ is cleared before the result is known, so the destructor does not close the same number
  // again, even after a failed close.
  const int rc = ::close(std::exchange(fd_, -1));
  // On Linux the descriptor is already released when close reports EINTR, so that counts as
  // closed.
  if (rc != 0 && errno != EINTR) {
    fail(errno);
    return false;
  }
  return true;
}

}  // namespace kelpday
