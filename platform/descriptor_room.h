// How many more files this process may open: the hard limit of open files
// (a run raises its soft limit to it) less the descriptors open now below
// it (a new descriptor takes the lowest free number under the limit). A run
// needs a few at once (a prepared file, the temporary file beside its
// display file, the history), so one that has fewer is refused at its
// start with the reason rather than failing every record.
#pragma once

#include <cstddef>
#include <optional>

namespace kelpday {

struct DescriptorRoom {
  std::size_t limit = 0;  // the hard limit of open files
  std::size_t open = 0;   // descriptors open now, of those below the limit
  std::size_t free() const { return limit > open ? limit - open : 0; }
};

// nullopt when the system cannot tell (no /proc).
std::optional<DescriptorRoom> descriptor_room();

}  // namespace kelpday
