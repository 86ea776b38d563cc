// The command line of kelpday, parsed with getopt_long (GNU conventions:
// options in any order, long options with `=` or a separate argument, `--`
// ends the options). The parser only parses; command_line.h dispatches.
//
//   kelpday [-C DIR]                                 the full-screen manager
//   kelpday --run [--catch-up] [--verbose] [--wait SECONDS] [-C DIR]
//   kelpday --dry-run [--catch-up] [--date YYYY-MM-DD] [-C DIR]
//   kelpday --agenda [--from YYYY-MM-DD] [--days N] [--json | --html] [-C DIR]
//   kelpday --list [-C DIR]
//   kelpday --export [FILE] [-C DIR]
//   kelpday --history [--since DATE] [--until DATE] [--json] [-C DIR]
//   kelpday --preview NAME [--date DATE] [--plain] [--raw | --which | --html] [-C DIR]
//   kelpday --import FILE [--force] [--wait SECONDS] [-C DIR]
//   kelpday --help | --version
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/schedule_lock.h"

namespace kelpday {

enum class Mode {
  manager,
  run,
  dry_run,
  agenda,
  list,
  export_text,
  import_text,
  help,
  version,
  history,
  preview
};

// How many days an agenda covers unless told, and at most.
constexpr long kDefaultAgendaDays = 14;
constexpr long kMaxAgendaDays = 3660;

struct Options {
  Mode mode = Mode::manager;
  bool verbose = false;
  std::vector<std::string> directories;        // -C, in the order given
  std::optional<CivilDate> date;               // --date
  bool catch_up = false;                       // --catch-up
  std::optional<CivilDate> from;               // --from
  long days = kDefaultAgendaDays;              // --days
  bool json = false;                           // --json
  int wait_seconds = kDefaultLockWaitSeconds;  // --wait
  std::string file;                            // the FILE of --export and --import
  bool force = false;                          // --force
  std::string error;                           // a usage error, when not empty
  std::optional<CivilDate> since;              // --history --since
  std::optional<CivilDate> until;              // --history --until
  std::string name;                            // the NAME of --preview
  bool plain = false;                          // --preview --plain: NAME.BBS
  bool raw = false;                            // --preview --raw: the bytes unchanged
  bool which = false;                          // --preview --which: the file's name only
  bool html = false;                           // --agenda, --preview: an HTML page
};

// Parses the arguments after the program name.
Options parse_options(const std::vector<std::string>& args);
Options parse_options(int argc, char** argv);

}  // namespace kelpday
