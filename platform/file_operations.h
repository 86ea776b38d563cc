// The DOS file functions on names: delete, rename, replace, copy, backup,
// size, append, and the flush of a directory. Each returns its failure, if
// any, as an IoResult: the name it concerns and the OS's reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/io_failure.h"

namespace kelpday {

// DOS delete.
IoResult<> delete_file(std::string_view dos_name);
// Rename that replaces an existing target atomically (POSIX rename). Only a
// regular file (or a link to one) is renamed.
IoResult<> replace_file(std::string_view from, std::string_view to);
// Replaces (or creates) `to` with a copy of the file `from`, through a
// ReplacementFile; on failure `to` is as it was.
IoResult<> replace_with_copy(std::string_view from, std::string_view to);
// Keeps a copy of a file under a backup name, with the file's owner, group
// and mode, replacing an existing backup in one rename (a backup cut short
// leaves the old one). The file itself keeps its one name.
IoResult<> keep_backup(std::string_view dos_name, std::string_view dos_backup);
// Size of a file by name (the find-first stand-in); nullopt when not found.
std::optional<std::uint64_t> file_size(std::string_view dos_name);
// Whether a name resolves to an existing file.
bool file_exists(std::string_view dos_name);
// Appends text to a file, creating it when missing, opened with O_APPEND for
// this one write and closed again; fails when it cannot be opened (as
// `links` allows, see File::Links) or written.
IoResult<> append_text(std::string_view dos_name, std::string_view text,
                       File::Links links = File::Links::any);
// Flushes the directory that holds a file, so a rename is on disk.
IoResult<> sync_parent_dir(std::string_view dos_name);
// Flushes a directory by its host path; false with errno set on failure.
bool sync_host_dir(const std::string& host_dir);
// The same of a directory named relative to another's descriptor (AT_FDCWD:
// a host path).
bool sync_dir_at(int dir, const std::string& path);

}  // namespace kelpday
