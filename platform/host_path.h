// What the file services know of host paths and of what a stat of a file
// showed: the DOS read-only attribute, why a file is not a regular one,
// whether two are the same file, a path's directory, where links lead.
#pragma once

#include <optional>
#include <string>

struct stat;

namespace kelpday {

// A file whose mode has no write bit at all stands for a file with the DOS
// read-only attribute: it cannot be opened for writing, replaced or deleted,
// also by root, which the host's permission checks would let through.
bool has_read_only_attribute(const std::string& host_path);
// The same, of what a stat of a file showed.
bool has_read_only_attribute(const struct stat& st);
// Why a file of this kind (st_mode) is not opened or moved: "not a regular
// file (a FIFO)", ...
const char* not_regular_reason(unsigned int st_mode);

// Whether two stats show the same file (device and inode).
bool same_file(const struct stat& a, const struct stat& b);

// The directory part of a host path: "." when it has none, "/" for a name in
// the root.
std::string host_parent_dir(const std::string& host_path);

// The name a host path leads to through symbolic links: the path itself when
// it is not a link, else the file the chain of links ends at, which need not
// exist yet (a dangling link names the file it would create). nullopt with
// errno set when the chain cannot be followed (ELOOP, ...).
std::optional<std::string> follow_links(const std::string& host_path);

}  // namespace kelpday
