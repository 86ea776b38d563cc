// A FileProbe of the tests: files by name, each listed one there with its
// size and attributes; every other name is a file that is not there, in a
// directory that takes new files.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "steps/file_probe.h"

namespace kelpday::testing {

struct MapProbe : FileProbe {
  std::map<std::string, ProbedFile> files;
  // dir_error: what changing a file in its directory meets (0: nothing).
  void add(const std::string& name, std::uint64_t size = 10, bool read_only = false,
           int dir_error = 0) {
    ProbedFile f;
    f.key = name;
    f.exists = true;
    f.size = size;
    f.read_only = read_only;
    f.dir_error = dir_error;
    files[name] = f;
  }
  ProbedFile probe(const std::string& name) override {
    if (auto it = files.find(name); it != files.end()) return it->second;
    ProbedFile f;
    f.key = name;
    return f;
  }
};

}  // namespace kelpday::testing
