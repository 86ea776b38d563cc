// What the files of a run are like before the run: the seam between a model
// of the files (simulated_files.h) and the disk.
//
// A probe answers, for a DOS name, which file it designates (a key: two
// names with one key are one file), whether it is there, and whether a run
// could create or replace it. DiskProbe (commit/disk_probe.h) answers from
// the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelpday {

struct ProbedFile {
  std::string key;       // the same for every name of one file
  std::string unusable;  // not empty: the name cannot be resolved ("NAME: why")
  bool exists = false;   // a file (not a directory) is there
  bool is_directory = false;
  bool read_only = false;  // the DOS read-only attribute (no write bit)
  std::uint64_t size = 0;
  int dir_error = 0;  // errno that creating a file in its directory meets; 0 none
  // false: a regular file known to be there but not looked at yet, its
  // read_only and size unknown (FileProbe::glance, FileProbe::look_at).
  bool looked_at = true;
  // Not looked at: the probe's own note of where it found the file, so that
  // look_at finds it again without looking the name up (0: none).
  std::uint32_t found_at = 0;
};

class FileProbe {
 public:
  virtual ~FileProbe() = default;
  virtual ProbedFile probe(const std::string& dos_name) = 0;
  // The same, but a probe that knows a regular file is there without
  // looking at it may leave it not looked at: for models that need the
  // read-only attribute of few of their files and the size of none.
  virtual ProbedFile glance(const std::string& dos_name) { return probe(dos_name); }
  // Looks at a file glance left not looked at: its read-only attribute and
  // size as probe tells them. `file` is what glance told (its found_at), or
  // a ProbedFile of its own.
  virtual void look_at(const std::string& dos_name, ProbedFile& file) {
    const ProbedFile f = probe(dos_name);
    file.read_only = f.read_only;
    file.size = f.size;
    file.looked_at = true;
  }
  // The names to come are of these base names (up to the first dot, in any
  // case), or mostly: a probe that reads whole directories may read only
  // their entries at first. Any other name is still answered rightly.
  virtual void expect_bases(const std::vector<std::string>& bases) { (void)bases; }
};

}  // namespace kelpday
