// The command line of kelpday, parsed with getopt_long (GNU conventions:
// options in any order, long options with `=` or a separate argument, `--`
// ends the options). The parser only parses; command_line.h dispatches.
//
//   kelpday [-C DIR]                                 the full-screen manager
//   kelpday --run [--verbose] [--wait SECONDS] [-C DIR]
//   kelpday --dry-run [--date YYYY-MM-DD] [-C DIR]
//   kelpday --list [-C DIR]
//   kelpday --export [FILE] [-C DIR]
//   kelpday --import FILE [--wait SECONDS] [-C DIR]
//   kelpday --help | --version
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/schedule_lock.h"

namespace kelpday {

enum class Mode { manager, run, dry_run, list, export_text, import_text, help, version };

struct Options {
  Mode mode = Mode::manager;
  bool verbose = false;
  std::vector<std::string> directories;  // -C, in the order given
  std::optional<CivilDate> date;         // --date
  int wait_seconds = kDefaultLockWaitSeconds;  // --wait
  std::string file;                      // the FILE of --export and --import
  std::string error;                     // a usage error, when not empty
};

// Parses the arguments after the program name.
Options parse_options(const std::vector<std::string>& args);
Options parse_options(int argc, char** argv);

// A real date written as YYYY-MM-DD; nullopt for anything else.
std::optional<CivilDate> parse_iso_date(const std::string& text);

}  // namespace kelpday
