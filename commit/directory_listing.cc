#include "commit/directory_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace kelpday {
namespace {

// The mount a directory is on, where the kernel tells it; 0 when not.
std::uint64_t mount_of(int dir) {
#ifdef STATX_MNT_ID
  struct statx stx {};
  if (::statx(dir, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) == 0 &&
      (stx.stx_mask & STATX_MNT_ID) != 0) {
    return stx.stx_mnt_id;
  }
#else
  (void)dir;
#endif
  return 0;
}

// Names made by the run kept apart before they are merged into the sorted
// ones: enough that merges are rare, few enough to stay small.
constexpr std::size_t kRecentNames = 4096;

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Orders NUL-ended names by their folded spelling.
int compare_folded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const unsigned char x = static_cast<unsigned char>(folded(*a));
    const unsigned char y = static_cast<unsigned char>(folded(*b));
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

// Whether the base name of `name` (up to its first dot), folded, is one of
// `bases`.
bool base_in(std::string_view name, const FoldedBases& bases) {
  char base[64];
  const std::size_t n = std::min(name.find('.'), name.size());
  if (n > sizeof base) return bases.contains(folded_name(name.substr(0, n)));
  for (std::size_t i = 0; i < n; ++i) base[i] = folded(name[i]);
  return bases.contains(std::string_view(base, n));
}

}  // namespace

std::string folded_name(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::pair<std::string, std::string> split_dos_name(const std::string& dos_name) {
  const std::size_t sep = dos_name.find_last_of("\\/");
  if (sep != std::string::npos) return {dos_name.substr(0, sep + 1), dos_name.substr(sep + 1)};
  if (dos_name.size() >= 2 && dos_name[1] == ':')
    return {dos_name.substr(0, 2), dos_name.substr(2)};
  return {{}, dos_name};
}

DirectoryListing::DirectoryListing(const std::string& dos_dir,
                                   std::shared_ptr<const HeldDirectory> held,
                                   const IoFailure& unusable)
    : dos_dir_(dos_dir), held_(std::move(held)) {
  if (!held_) {
    // Not there, or its name cannot be used: as the resolver and the open said.
    where_ = resolve_dos_path(dos_dir.empty() ? std::string(".") : dos_dir);
    if (!where_.ok) return;
    key_ = where_.host;
    create_error_ = missing_error_ = unusable.err != 0 ? unusable.err : ENOENT;
    return;
  }
  where_.ok = true;
  where_.exists = true;
  where_.host = held_->host();
  key_ = "\n" + std::to_string(held_->device()) + ":" + std::to_string(held_->inode());
  exists_ = true;
  device_ = held_->device();
  inode_ = held_->inode();
  if (::faccessat(held_->fd(), ".", W_OK | X_OK, 0) != 0) create_error_ = errno;
}

std::uint64_t DirectoryListing::prefix_of(const char* name) {
  std::uint64_t p = 0;
  int i = 0;
  for (; i < 8 && name[i] != '\0'; ++i) p = p << 8 | static_cast<unsigned char>(folded(name[i]));
  return p << (8 * (8 - i));
}

bool DirectoryListing::before(const Sorted& a, const Sorted& b) const {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return compare_folded(name_at(a.at), name_at(b.at)) < 0;
}

void DirectoryListing::read() {
  if (!exists_) return;
  mount_ = mount_of(held_->fd());
  if (!read_entries(true, sorted_)) return;
  listed_ = true;
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [this](const Sorted& a, const Sorted& b) { return before(a, b); });
}

bool DirectoryListing::read_entries(bool kept, std::vector<Sorted>& into) const {
  const int fd = ::openat(held_->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (only_ && base_in(name, *only_) != kept) continue;
    into.push_back(sorted_at(keep_name(name, e->d_type)));
  }
  ::closedir(dir);
  return true;
}

void DirectoryListing::cover(std::string_view name) const {
  if (!only_ || base_in(name, *only_)) return;
  // The rest: entries of other base names than those read, so none of one
  // folded spelling is split between the two reads, and the order of each
  // spelling's entries stays the directory's. Unreadable now: they are
  // taken as not there.
  std::vector<Sorted> rest;
  read_entries(false, rest);
  only_.reset();
  const auto by_name = [this](const Sorted& a, const Sorted& b) { return before(a, b); };
  std::stable_sort(rest.begin(), rest.end(), by_name);
  const auto middle = static_cast<std::ptrdiff_t>(sorted_.size());
  sorted_.insert(sorted_.end(), rest.begin(), rest.end());
  std::inplace_merge(sorted_.begin(), sorted_.begin() + middle, sorted_.end(), by_name);
}

std::uint32_t DirectoryListing::keep_name(std::string_view name, unsigned char kind) const {
  names_.push_back(static_cast<char>(kind));
  const auto offset = static_cast<std::uint32_t>(names_.size());
  names_.append(name);
  names_.push_back('\0');
  return offset;
}

std::vector<std::uint32_t> DirectoryListing::candidates(const std::string& key) const {
  std::vector<std::uint32_t> found;
  const char* k = key.c_str();
  const std::uint64_t prefix = prefix_of(k);
  const auto below = [this, prefix, k](const Sorted& a) {
    return a.prefix != prefix ? a.prefix < prefix : compare_folded(name_at(a.at), k) < 0;
  };
  auto it = std::partition_point(sorted_.begin(), sorted_.end(), below);
  for (; it != sorted_.end() && it->prefix == prefix && compare_folded(name_at(it->at), k) == 0;
       ++it) {
    if (!gone_.contains(it->at)) found.push_back(it->at);
  }
  if (const auto r = recent_.find(key); r != recent_.end()) {
    found.insert(found.end(), r->second.begin(), r->second.end());
  }
  return found;
}

void DirectoryListing::merge_recent() {
  std::vector<Sorted> made;
  made.reserve(recent_count_);
  for (const auto& [key, offsets] : recent_) {
    for (const std::uint32_t at : offsets) made.push_back(sorted_at(at));
  }
  const auto by_name = [this](const Sorted& a, const Sorted& b) { return before(a, b); };
  // Stable: names of one spelling stay in the order made, after those
  // sorted before.
  std::stable_sort(made.begin(), made.end(), by_name);
  const auto middle = static_cast<std::ptrdiff_t>(sorted_.size());
  sorted_.insert(sorted_.end(), made.begin(), made.end());
  std::inplace_merge(sorted_.begin(), sorted_.begin() + middle, sorted_.end(), by_name);
  recent_.clear();
  recent_count_ = 0;
}

bool DirectoryListing::renames_into(const DirectoryListing& other) const {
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
      struct stat st {};
      there = ::fstatat(fd(), f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (there) f.what = Found::What::found;
    return f;
  }
  cover(leaf);
  const std::vector<std::uint32_t> found = candidates(folded_name(leaf));
  if (found.empty()) return f;
  f.several = found.size() > 1;
  for (std::uint32_t c : found) {
    if (f.name == name_at(c)) {
      f.what = Found::What::found;
      f.regular = kind_at(c) == DT_REG;
      return f;
    }
  }
  if (f.several) {
    f.what = Found::What::ambiguous;
    f.ambiguity = "name " + f.name + " is ambiguous:";
    for (std::uint32_t c : found) f.ambiguity += std::string(" ") + name_at(c);
    return f;
  }
  f.what = Found::What::found;
  f.name = name_at(found.front());
  f.regular = kind_at(found.front()) == DT_REG;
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
  cover(name);
  const std::string key = folded_name(name);
  for (std::uint32_t c : candidates(key)) {
    if (name == name_at(c)) return;
  }
  recent_[key].push_back(keep_name(name, DT_UNKNOWN));
  if (++recent_count_ >= kRecentNames) merge_recent();
}

void DirectoryListing::remove(const std::string& name) {
  if (!listed_) {
    changed_[name] = false;
    return;
  }
  cover(name);
  const std::string key = folded_name(name);
  if (const auto r = recent_.find(key); r != recent_.end()) {
    std::vector<std::uint32_t>& offsets = r->second;
    const auto at = std::find_if(offsets.begin(), offsets.end(),
                                 [&](std::uint32_t c) { return name == name_at(c); });
    if (at != offsets.end()) {
      offsets.erase(at);
      --recent_count_;
      if (offsets.empty()) recent_.erase(r);
      return;
    }
  }
  for (std::uint32_t c : candidates(key)) {
    if (name == name_at(c)) gone_.insert(c);
  }
}

DirectoryListing& DirectoryListings::of(const std::string& dos_dir) {
  DirectoryListing*& slot = by_name_[dos_dir];
  if (slot != nullptr) return *slot;
  std::shared_ptr<const HeldDirectory> held = held_ ? held_->find(dos_dir) : nullptr;
  IoFailure unusable;
  if (!held) {
    auto it = opened_.find(dos_dir);
    if (it == opened_.end()) it = opened_.emplace(dos_dir, HeldDirectory::open(dos_dir)).first;
    if (it->second) {
      held = *it->second;
    } else {
      unusable = it->second.failure();
    }
  }
  auto made = std::make_unique<DirectoryListing>(dos_dir, std::move(held), unusable);
  if (made->exists_) {
    for (const auto& known : listings_) {
      if (known->exists_ && known->device_ == made->device_ && known->inode_ == made->inode_) {
        slot = known.get();
        return *slot;
      }
    }
  }
  made->only_ = only_;
  made->read();
  slot = made.get();
  listings_.push_back(std::move(made));
  return *slot;
}

void DirectoryListings::clear() {
  by_name_.clear();
  listings_.clear();
}

void DirectoryListings::narrow(FoldedBases bases) {
  only_ = std::make_shared<const FoldedBases>(std::move(bases));
}

}  // namespace kelpday
