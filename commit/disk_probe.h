// The probe of the files of a run on the disk (steps/file_probe.h): each
// directory read once (directory_listing.h), names resolved as
// platform/dos_path.h does: an exact match wins, else the one entry that
// matches without regard to case; several such entries make the name
// ambiguous.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "commit/directory_listing.h"
#include "steps/file_probe.h"

namespace kelpday {

class DiskProbe : public FileProbe {
 public:
  // `held`: the directories a run holds (held_directory.h); others are
  // opened on first use.
  explicit DiskProbe(std::shared_ptr<const HeldDirectories> held = nullptr)
      : listings_(std::move(held)) {}
  ProbedFile probe(const std::string& dos_name) override;
  // A file the directory lists as a regular file is left not looked at.
  ProbedFile glance(const std::string& dos_name) override;
  // The directories not read yet are read narrowed to those base names
  // (DirectoryListings::narrow).
  void expect_bases(const std::vector<std::string>& bases) override;
  // A file glanced at is looked at where the glance found it.
  void look_at(const std::string& dos_name, ProbedFile& file) override;

 private:
  ProbedFile probe(const std::string& dos_name, bool look);
  DirectoryListings listings_;
  // The files glanced at and not looked at: their directory's descriptor
  // and their entry; found_at is 1 + the place here.
  std::vector<std::pair<int, std::string>> glanced_;
};

}  // namespace kelpday
