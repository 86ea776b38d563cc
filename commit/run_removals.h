// Files of a run removed or renamed by their DOS names, as a catch-up's
// mark lists them: each looked up in the listing of its directory
// (directory_listing.h), so in the directory the run holds, and removed
// (unlinkat) or renamed (renameat) there, with the failures delete_file
// (platform/file_operations.h) tells.
#pragma once

#include <string>

#include "commit/directory_listing.h"
#include "platform/io_failure.h"

namespace kelpday {

// Removes the file: a file with the DOS read-only attribute is not
// (EACCES), a name that is not there fails with ENOENT.
IoResult<> remove_listed_file(DirectoryListings& listings, const std::string& dos_name);

// Whether a rename of the file onto `onto` gives `onto` what a copy of it
// would: a regular file of one name (not a link, whose rename moves the
// link), in a directory it can be renamed from into that of `onto`.
bool renames_as_copied(DirectoryListings& listings, const std::string& dos_name,
                       const std::string& onto);

// Renames the file onto `onto`, replacing it; a name that is not there
// fails with ENOENT, and nothing is done.
IoResult<> rename_listed_file(DirectoryListings& listings, const std::string& dos_name,
                              const std::string& onto);

// Flushes the directory that holds the file, so that its removal is on the
// disk.
IoResult<> sync_listed_directory(DirectoryListings& listings, const std::string& dos_name);

}  // namespace kelpday
