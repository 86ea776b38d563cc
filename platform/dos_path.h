// DOS file names on a POSIX file system.
//
// Every file name that the system forms goes through resolve_dos_path:
// - `\` and `/` both separate components;
// - a drive letter `X:` at the start maps to the host directory named by the
//   environment variable KELPDAY_DRIVE_X; an unmapped drive cannot be used
//   and the failure names the missing variable;
// - a leading separator starts at the host root, anything else at the
//   current directory;
// - each existing component is looked up case-insensitively: an exact match
//   wins, else the single entry that matches without regard to case; several
//   such entries make the name ambiguous, which is a failure;
// - a component that does not exist keeps the spelling the system formed.
#pragma once

#include <string>
#include <string_view>

namespace kelpday {

struct ResolvedPath {
  bool ok = false;      // false: the name cannot be used (see error)
  std::string host;     // host path, when ok
  bool exists = false;  // the whole path names an existing entry
  int err = 0;          // errno-style reason when !ok (ENOENT, EINVAL, ...)
  std::string error;    // a sentence for the user when !ok
};

ResolvedPath resolve_dos_path(std::string_view dos_name);

// Whether a directory name resolves to the host's root directory: "\", "/",
// "/srv/..", a link to "/", a drive mapped to "/". Parts that exist are
// followed as the system follows them; the rest are taken as written.
bool resolves_to_host_root(std::string_view dos_name);

}  // namespace kelpday
