#include "platform/held_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/file_operations.h"

namespace kelpday {

IoResult<std::shared_ptr<const HeldDirectory>> HeldDirectory::open(std::string_view dos_dir) {
  const std::string name(dos_dir);
  const ResolvedPath where = resolve_dos_path(name.empty() ? std::string(".") : name);
  if (!where.ok) return IoFailure{name, where.err, where.error};
  const int fd = ::open(where.host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return IoFailure{name, errno, {}};
  std::shared_ptr<HeldDirectory> d(new HeldDirectory);
  d->fd_ = fd;
  d->dos_name_ = name;
  d->host_ = where.host;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return IoFailure{name, errno, {}};
  d->dev_ = st.st_dev;
  d->ino_ = st.st_ino;
  return std::shared_ptr<const HeldDirectory>(std::move(d));
}

HeldDirectory::~HeldDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

std::string HeldDirectory::host_of(std::string_view entry) const {
  if (host_.empty()) return std::string(entry);
  if (host_.back() == '/') return host_ + std::string(entry);
  return host_ + "/" + std::string(entry);
}

bool HeldDirectory::sync() const { return sync_dir_at(fd_, "."); }

IoResult<> HeldDirectories::hold(const std::string& dos_dir) {
  if (find(dos_dir) != nullptr) return {};
  IoResult<std::shared_ptr<const HeldDirectory>> opened = HeldDirectory::open(dos_dir);
  if (!opened) return opened.failure();
  held_.push_back(std::move(*opened));
  return {};
}

std::shared_ptr<const HeldDirectory> HeldDirectories::find(std::string_view dos_dir) const {
  for (const auto& d : held_) {
    if (d->dos_name() == dos_dir) return d;
  }
  return nullptr;
}

}  // namespace kelpday
