// The schedule's own files: KELPDAY.* (configuration, data, log, help, run
// date, lock, backup) and KDYTEMP.220 in the schedule's directory, the
// current directory of a command-line mode. No output of a mode may be one
// of them, by any name: a file is compared by device and inode, and a new
// name by its directory and its name in any case.
#pragma once

#include <string>
#include <string_view>

namespace kelpday {

// Whether a base name is the name of one of the files, without regard to case.
bool is_schedule_file_name(std::string_view base_name);

// Whether the file at host_path (through links, when it exists; by its
// directory and name, when it does not) is one of the schedule's files in
// the current directory.
bool is_schedule_file(const std::string& host_path);

}  // namespace kelpday
