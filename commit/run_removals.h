// Files of a run removed by their DOS names, as a catch-up's mark lists
// them: each looked up in the listing of its directory (directory_listing.h),
// so in the directory the run holds, and removed there (unlinkat), with the
// failures delete_file (platform/file_operations.h) tells.
#pragma once

#include <string>

#include "commit/directory_listing.h"
#include "platform/io_failure.h"

namespace kelpday {

// Removes the file: a file with the DOS read-only attribute is not
// (EACCES), a name that is not there fails with ENOENT.
IoResult<> remove_listed_file(DirectoryListings& listings, const std::string& dos_name);

// Flushes the directory that holds the file, so that its removal is on the
// disk.
IoResult<> sync_listed_directory(DirectoryListings& listings, const std::string& dos_name);

}  // namespace kelpday
