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

namespace kelpday {

struct ProbedFile {
  std::string key;          // the same for every name of one file
  std::string unusable;     // not empty: the name cannot be resolved ("NAME: why")
  bool exists = false;      // a file (not a directory) is there
  bool is_directory = false;
  bool read_only = false;   // the DOS read-only attribute (no write bit)
  std::uint64_t size = 0;
  int dir_error = 0;        // errno that creating a file in its directory meets; 0 none
};

class FileProbe {
 public:
  virtual ~FileProbe() = default;
  virtual ProbedFile probe(const std::string& dos_name) = 0;
};

}  // namespace kelpday
