#include "engine/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace kelpday {
namespace {

// The mount a directory is on, where the kernel tells it; 0 when not.
std::uint64_t mount_of(const std::string& host) {
#ifdef STATX_MNT_ID
  struct statx stx;
  // The call can succeed without filling in the mount, so the mask has to be checked as well.
  if (::statx(AT_FDCWD, host.c_str(), 0, STATX_MNT_ID, &stx) == 0 &&
      (stx.stx_mask & STATX_MNT_ID) != 0) {
    return stx.stx_mnt_id;
  }
#else
  (void)host;
#endif
  return 0;
}

}  // namespace

// Must fold exactly as compare_folded does: recent_ is looked up by this spelling, sorted_ by that
// comparison.
std::string folded_name(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The separator or drive stays with the first part, so the two parts joined give the name back:
// "C:\A\B.BBS" gives "C:\A\" and "B.BBS", "C:B.BBS" gives "C:" and "B.BBS".
std::pair<std::string, std::string> split_dos_name(const std::string& dos_name) {
  const std::size_t sep = dos_name.find_last_of("\\/");
  if (sep != std::string::npos) return {dos_name.substr(0, sep + 1), dos_name.substr(sep + 1)};
  if (dos_name.size() >= 2 && dos_name[1] == ':') return {dos_name.substr(0, 2), dos_name.substr(2)};
  return {{}, dos_name};
}

// Looks at the directory itself but does not list it, so that of can first compare device and
// inode with the listings it has.
DirectoryListing::DirectoryListing(const std::string& dos_dir) : dos_dir_(dos_dir) {
  where_ = resolve_dos_path(dos_dir.empty() ? std::string(".") : dos_dir);
  if (!where_.ok) return;
  key_ = where_.host;
  struct stat st;
  if (::stat(where_.host.c_str(), &st) != 0) {
    create_error_ = missing_error_ = errno;
    return;
  }
  if (!S_ISDIR(st.st_mode)) {
    create_error_ = missing_error_ = ENOTDIR;
    return;
  }
  exists_ = true;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  // Making a name in a directory takes both write and search permission; without them the
  // directory still exists and may be readable.
  if (::access(where_.host.c_str(), W_OK | X_OK) != 0) create_error_ = errno;
}

void DirectoryListing::read() {
  if (!exists_) return;
  mount_ = mount_of(where_.host);
  char real[PATH_MAX];
  if (::realpath(where_.host.c_str(), real) != nullptr) key_ = real;
  DIR* dir = ::opendir(where_.host.c_str());
  if (dir == nullptr) return;
  listed_ = true;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") entries_[folded_name(name)].push_back(name);
  }
  ::closedir(dir);
}

bool DirectoryListing::renames_into(const DirectoryListing& other) const {
  // The kernel refuses a rename between two mounts even of one device, so both are compared. Where
  // the mount is not known both sides hold 0 and the device decides.
  return exists_ && other.exists_ && device_ == other.device_ && mount_ == other.mount_;
}

DirectoryListing::Found DirectoryListing::find(std::string_view leaf) const {
  Found f;
  f.name = std::string(leaf);
  if (!listed_) {
    // As the look-up on the disk does in a directory it cannot read: the
    // exact spelling alone.
    const auto changed = changed_.find(f.name);
    bool there = false;
    if (changed != changed_.end()) {
      there = changed->second;
    } else if (exists_) {
      struct stat st;
      there = ::lstat(host_of(f.name).c_str(), &st) == 0;
    }
    if (there) f.what = Found::What::found;
    return f;
  }
  const auto it = entries_.find(folded_name(leaf));
  if (it == entries_.end() || it->second.empty()) return f;
  const std::vector<std::string>& candidates = it->second;
  f.several = candidates.size() > 1;
  if (std::find(candidates.begin(), candidates.end(), f.name) != candidates.end()) {
    f.what = Found::What::found;
    return f;
  }
  if (f.several) {
    f.what = Found::What::ambiguous;
    f.ambiguity = "name " + f.name + " is ambiguous:";
    for (const std::string& c : candidates) f.ambiguity += " " + c;
    return f;
  }
  f.what = Found::What::found;
  f.name = candidates.front();
  return f;
}

std::string DirectoryListing::host_of(const std::string& name) const {
  const std::string& dir = where_.host;
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

void DirectoryListing::add(const std::string& name) {
  if (!listed_) {
    changed_[name] = true;
    return;
  }
  std::vector<std::string>& names = entries_[folded_name(name)];
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

void DirectoryListing::remove(const std::string& name) {
  if (!listed_) {
    changed_[name] = false;
    return;
  }
  const auto it = entries_.find(folded_name(name));
  if (it == entries_.end()) return;
  std::vector<std::string>& names = it->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

DirectoryListing& DirectoryListings::of(const std::string& dos_dir) {
  DirectoryListing*& slot = by_name_[dos_dir];
  if (slot != nullptr) return *slot;
  auto made = std::make_unique<DirectoryListing>(dos_dir);
  if (made->exists_) {
    for (const auto& known : listings_) {
      // Two spellings of one directory must share a listing, or a change made through one would
      // not be seen through the other.
      if (known->exists_ && known->device_ == made->device_ && known->inode_ == made->inode_) {
        slot = known.get();
        return *slot;
      }
    }
  }
  made->read();
  slot = made.get();
  listings_.push_back(std::move(made));
  return *slot;
}

void DirectoryListings::clear() {
  // These are plain pointers into listings_, so both go together, and references handed out by of
  // end here.
  by_name_.clear();
  listings_.clear();
}

}  // namespace kelpday
