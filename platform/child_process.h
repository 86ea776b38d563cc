// Running another program in the foreground and waiting for it to end.
//
// The program is started from its argument vector: no path or argument is
// ever spliced into a command line for a shell to split. While the child
// runs, this process ignores SIGINT and SIGQUIT (the terminal sends them to
// the child as well); the child starts with their default actions and with
// SIGPIPE's, and with no signal blocked.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelpday {

struct ChildRun {
  bool started = false;  // false: the program could not be started at all
  int status = -1;       // exit status; 128 + signal number for a killed child
  int err = 0;           // errno when the program could not be started
};

// Starts argv[0] (a path, or a name looked up on PATH when it has no '/')
// with the arguments argv[1...] and waits for it.
ChildRun run_child(const std::vector<std::string>& argv);

// The directory of the running program's executable, empty when unknown.
std::string self_directory();

// The first executable named `name` in `beside_dir` (when not empty), then in
// the directories of `path_list` (colon-separated, as PATH). Empty when none.
std::string locate_program(std::string_view name, const std::string& beside_dir,
                           std::string_view path_list);

}  // namespace kelpday
