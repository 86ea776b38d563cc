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

// Whether a private mount namespace with a tmpfs can be made here.
bool small_disk_works();
// Runs `script` (sh) in ./disk, a fresh tmpfs of `kbytes` KiB in a private
// mount namespace, after copying the files of ./input onto it; what is on
// the tmpfs at the end is copied to ./result.
std::vector<std::string> on_small_disk(int kbytes, const std::string& script);

// Shell quoting of one word.
std::string shell_quote(const std::string& word);

}  // namespace kelpday::testing
