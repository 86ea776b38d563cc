// Runs a program of the system as a child process, in the current directory,
// and collects its standard output and exit status. Optional wrappers run
// it under strace fault injection or with a small private disk.
#pragma once

#include <string>
#include <vector>

namespace kelpday::testing {

struct Outcome {
  int status = -1;     // exit status, or 128 + signal number
  std::string output;  // everything written on standard output
};

// argv[0] is the program's path; searched on PATH when it has no slash.
Outcome run_program(const std::vector<std::string>& argv);

// Whether strace can trace a child here (ptrace may be forbidden).
bool strace_works();
// strace that makes the chosen system calls on `path` fail:
// `calls` as "write" or "rename,renameat", `error` as "ENOSPC", `when` as
// strace's step expression ("2", "1+"). An empty path injects into every
// call of those kinds.
std::vector<std::string> under_strace(const std::string& calls, const std::string& error,
                                      const std::string& when, const std::string& path,
                                      const std::vector<std::string>& argv);

// strace that writes the chosen system calls (`calls` as under_strace
// takes them) into the file `log`, each descriptor with the file it is
// (-y), the calls themselves made.
std::vector<std::string> traced(const std::string& calls, const std::string& log,
                                const std::vector<std::string>& argv);

// strace that sends the program `signal` ("TERM") at the chosen system
// calls on `path` (any path when empty), the calls themselves made.
std::vector<std::string> under_strace_signal(const std::string& calls, const std::string& signal,
                                             const std::string& when, const std::string& path,
                                             const std::vector<std::string>& argv);

// Whether a private mount namespace with a tmpfs can be made here.
bool small_disk_works();
// Runs `script` (sh) in ./disk, a fresh tmpfs of `kbytes` KiB in a private
// mount namespace, after copying the files of ./input onto it; what is on
// the tmpfs at the end is copied to ./result.
std::vector<std::string> on_small_disk(int kbytes, const std::string& script);

// Runs argv as nobody (uid and gid 65534, in the extra groups given) with
// the current directory as its own, in a private root that holds /usr,
// /etc, /dev, /proc and that directory (as /scratch): so no directory on
// the way that is closed to other users (a / of mode 0700) stops it.
// Needs root; argv's paths are taken from /scratch.
std::vector<std::string> as_nobody(const std::vector<unsigned>& groups,
                                   const std::vector<std::string>& argv);
// Why as_nobody cannot be used here (tried in the current directory, which
// must be open to nobody); empty when it can.
std::string as_nobody_problem();

// Shell quoting of one word.
std::string shell_quote(const std::string& word);

}  // namespace kelpday::testing
