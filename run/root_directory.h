// The guard of a run against the host's root directory: a configuration
// whose display or data directory is "/" (a blank field stores "\") would
// have a run replace and delete files there, so no file is touched.
//
//   if (const RootDirectory root = root_directory(settings); root.field) refuse(root);
#pragma once

#include <string>

#include "engine/planner.h"

namespace kelpday {

struct RootDirectory {
  // The KELPDAY.CFG field whose directory resolves to the host's root
  // ("Spitfire Display Path", else "KELPDAY Data Path"); nullptr: neither.
  const char* field = nullptr;
  std::string path;  // as configured
};
RootDirectory root_directory(const RunSettings& settings);

}  // namespace kelpday
