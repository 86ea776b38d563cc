// Who holds an flock: the process named in the busy messages of the
// schedule lock and the directory locks.
//
// The kernel's table of locks (/proc/locks) tells the holder of the lock on
// a file; where it cannot (another pid namespace), the process id that the
// holder wrote at the start of the lock file stands in.
#pragma once

#include <string>

namespace kelpday {

// "process 1234 (kelpday)" for the holder of the flock on the open file
// `fd`, without the name when the system does not tell it; empty when
// neither the kernel nor the file names a process.
std::string lock_holder(int fd);

// Writes this process's id over the start of the lock file `fd` for
// lock_holder() of others; never truncates (a longer id of an earlier
// holder leaves digits after the line end, which nobody reads). A failure
// costs only the busy message of others.
void record_lock_holder(int fd);

}  // namespace kelpday
