// Directories of a run read once: each directory's entries kept by their
// case-folded spelling, so that the DOS names of a run are looked up in
// memory, as platform/dos_path.h looks them up on the disk: an exact match
// wins, else the one entry that matches without regard to case; several
// such entries make the name ambiguous. A run that creates or removes files
// tells the listing, so later look-ups see what it has done.
//
//   DirectoryListings listings;
//   const auto [dir, leaf] = split_dos_name("DISP\\NEWS.BBS");
//   DirectoryListing& d = listings.of(dir);     // "DISP\\" read once
//   DirectoryListing::Found f = d.find(leaf);   // NEWS.BBS, news.bbs, ...
//
// A listing may be narrowed to the entries of some base names (the part
// up to the first dot): it then keeps only those entries, and reads the rest
// of the directory the first time it is asked about, or told of, another
// name, so that its answers stay those of the whole listing.
//
// A directory is listed once however it is spelled ("DISP\\", "disp\\",
// ".\\DISP\\"): the listings are kept by the directory itself. Each
// directory is opened once (held_directory.h), by the run or on first use,
// and its files are looked at and named relative to its descriptor.
#pragma once

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/held_directory.h"

namespace kelpday {

// A name in lower case (ASCII letters only, as DOS folds them).
std::string folded_name(std::string_view name);

// Base names (up to the first dot) in lower case: what a narrowed listing
// keeps (DirectoryListings::narrow).
using FoldedBases = std::set<std::string, std::less<>>;

// The directory part of a DOS name (up to and with its last separator, or a
// bare drive; empty for the current directory) and its last component.
std::pair<std::string, std::string> split_dos_name(const std::string& dos_name);

class DirectoryListing {
 public:
  // The listing of a held directory, or of one that could not be held
  // (`unusable` says why), read by DirectoryListings::of.
  DirectoryListing(const std::string& dos_dir, std::shared_ptr<const HeldDirectory> held,
                   const IoFailure& unusable);

  const std::string& dos_name() const { return dos_dir_; }
  // The directory's own name resolved; !ok: it cannot be used at all.
  const ResolvedPath& where() const { return where_; }
  // The same for every spelling of the directory: its device and inode
  // when it is there.
  const std::string& key() const { return key_; }
  // The directory's descriptor, that its entries are named from (-1 when
  // it is not there).
  int fd() const { return held_ ? held_->fd() : -1; }
  // An entry of the directory as the *at calls name it.
  AtName at(const std::string& name) const { return AtName{fd(), name}; }
  // Whether the directory is there (and is a directory).
  bool exists() const { return exists_; }
  // errno that creating (or removing, or renaming) a file in the directory
  // meets: ENOENT, ENOTDIR, EACCES, EROFS; 0 when it can be done.
  int create_error() const { return create_error_; }
  // errno that opening a name that is not in the directory meets (ENOENT,
  // or ENOTDIR when the directory is a file).
  int missing_error() const { return missing_error_; }
  // Whether a rename from this directory into the other can be made (one
  // file system, one mount); false when either is not there.
  bool renames_into(const DirectoryListing& other) const;

  struct Found {
    enum class What { found, missing, ambiguous } what = What::missing;
    std::string name;       // found: the entry; missing: the leaf as formed
    bool several = false;   // found: other entries match without regard to case
    bool regular = false;   // found: the directory listed it as a regular file
    std::string ambiguity;  // ambiguous: "name NEWS.BBS is ambiguous: news.bbs News.Bbs"
  };
  Found find(std::string_view leaf) const;

  // The host path of an entry (or of a name to be created) in the directory.
  std::string host_of(const std::string& name) const;

  // The run created an entry of that name, or removed it.
  void add(const std::string& name);
  void remove(const std::string& name);

 private:
  friend class DirectoryListings;
  void read();
  // An entry in sorted order: its first 8 bytes folded, big-endian (a name
  // shorter is padded with NULs), so that most comparisons of two names
  // compare two numbers, and its offset in names_.
  struct Sorted {
    std::uint64_t prefix = 0;
    std::uint32_t at = 0;
  };
  static std::uint64_t prefix_of(const char* name);
  Sorted sorted_at(std::uint32_t offset) const {
    return Sorted{prefix_of(name_at(offset)), offset};
  }
  // Orders entries by their folded spelling.
  bool before(const Sorted& a, const Sorted& b) const;
  // Reads the entries whose base name `only_` keeps (`kept`), or those it
  // does not; false when the directory cannot be read.
  bool read_entries(bool kept, std::vector<Sorted>& into) const;
  // Sees that the entries that can match `name` are read: when they are
  // not, reads the rest of the directory.
  void cover(std::string_view name) const;
  std::string dos_dir_;
  std::shared_ptr<const HeldDirectory> held_;
  ResolvedPath where_;
  std::string key_;
  int create_error_ = 0;
  int missing_error_ = ENOENT;
  bool exists_ = false;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::uint64_t mount_ = 0;
  // false: the directory could not be read (no permission to list it);
  // names are then looked up by their exact spelling on the disk.
  bool listed_ = false;
  // Entry names, kept compact for directories of hundreds of thousands of
  // files: each name once in names_, after a byte of its kind as the
  // directory gave it (d_type; DT_UNKNOWN for a name the run made) and
  // ended by a NUL; sorted_ holds their
  // offsets by folded spelling and, among equal ones, in the order the
  // directory lists them, then the order the run made them. Names the run
  // made lately wait in recent_ (by folded spelling, in the order made)
  // until there are enough of them to merge into sorted_; names it removed
  // from sorted_ are in gone_.
  // Read lazily past a narrowed listing's bases, hence mutable.
  mutable std::string names_;
  mutable std::vector<Sorted> sorted_;
  // Narrowed: the base names read so far; null when the whole directory is.
  mutable std::shared_ptr<const FoldedBases> only_;
  std::unordered_map<std::string, std::vector<std::uint32_t>> recent_;
  std::size_t recent_count_ = 0;
  std::unordered_set<std::uint32_t> gone_;
  const char* name_at(std::uint32_t offset) const { return names_.data() + offset; }
  unsigned char kind_at(std::uint32_t offset) const {
    return static_cast<unsigned char>(names_[offset - 1]);
  }
  std::uint32_t keep_name(std::string_view name, unsigned char kind) const;
  // The offsets of the entries whose folded spelling is `folded`, in order.
  std::vector<std::uint32_t> candidates(const std::string& folded) const;
  void merge_recent();
  // Unlisted directory: the names the run made (true) or removed (false).
  std::unordered_map<std::string, bool> changed_;
};

// The listings of a run, one for each directory.
class DirectoryListings {
 public:
  // `held`: the directories the run holds; any other is opened on first
  // use and held as long as the listings are.
  explicit DirectoryListings(std::shared_ptr<const HeldDirectories> held = nullptr)
      : held_(std::move(held)) {}
  // The listing of a DOS directory ("DISP\\", "D:\\BBS\\", "" for the
  // current one), read on first use.
  DirectoryListing& of(const std::string& dos_dir);
  // Forgets every listing (after the directories changed behind them); the
  // directories stay held.
  void clear();
  // The directories read from now on keep at first only the entries of
  // these base names, folded (FoldedBases): for a few look-ups in large
  // directories. Any other name is still answered as the whole listing
  // would, at the cost of reading the rest.
  void narrow(FoldedBases bases);

 private:
  std::shared_ptr<const HeldDirectories> held_;
  std::shared_ptr<const FoldedBases> only_;
  // The directories opened here, or why one could not be: by DOS name.
  std::map<std::string, IoResult<std::shared_ptr<const HeldDirectory>>> opened_;
  std::map<std::string, DirectoryListing*> by_name_;
  std::vector<std::unique_ptr<DirectoryListing>> listings_;
};

}  // namespace kelpday
