// The clean-up of the temporary files that replacements of killed runs
// left (replacement_file.h names them).
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/held_directory.h"
#include "platform/replacement_file.h"

namespace kelpday {

// Removes the temporary files that replacements of killed runs left in a
// directory (regular files named by kReplacementTempPrefix, nothing else). A replacement
// under way keeps a lock on its temporary file, and such a file stays.
// Returns how many were removed, or why the directory cannot be read.
IoResult<std::size_t> remove_stale_replacements(std::string_view dos_dir);
// The same in a directory held open (held_directory.h).
IoResult<std::size_t> remove_stale_replacements(const HeldDirectory& dir);

}  // namespace kelpday
