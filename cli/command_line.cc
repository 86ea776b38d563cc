#include "cli/command_line.h"

#include <unistd.h>

#include <iostream>

#include "cli/agenda.h"
#include "cli/dry_run.h"
#include "cli/exit_status.h"
#include "cli/export.h"
#include "cli/history.h"
#include "cli/import.h"
#include "cli/list.h"
#include "cli/mode_support.h"
#include "cli/preview.h"
#include "cli/run.h"
#include "common/version_text.h"

namespace kelpday {
namespace {

// Ends in a newline and follows a message of one line, so a usage error comes to two lines on err;
// the tests count them.
constexpr const char* kUsageHint = "Try 'kelpday --help' for more information.\n";

constexpr const char* kHelp =
    "Usage: kelpday [-C DIR]\n"
    "  or:  kelpday --run [--catch-up] [-v] [--wait SECONDS] [-C DIR]\n"
    "  or:  kelpday --dry-run [--catch-up] [--date YYYY-MM-DD] [-C DIR]\n"
    "  or:  kelpday --agenda [--from YYYY-MM-DD] [--days N] [--json|--html] [-C DIR]\n"
    "  or:  kelpday --list | --export [FILE] [-C DIR]\n"
    "  or:  kelpday --import FILE [--force] [-v] [--wait SECONDS] [-C DIR]\n"
    "  or:  kelpday --history [--since DATE] [--until DATE] [--json] [-C DIR]\n"
    "  or:  kelpday --preview NAME [--date DATE] [--plain] [--raw|--which|--html]\n"
    "                [-C DIR]\n"
    "Keeps the display files of a Spitfire BBS on their schedule.\n"
    "Without a mode kelpday starts the full-screen manager.\n"
    "\n"
    "  --run                  run the schedule once, as the manager's Rotate does;\n"
    "                         a record that fails is told and the run goes on\n"
    "      --catch-up         with --run: first the runs of the days missed since\n"
    "                         the last run (at most 366), as they would have been\n"
    "  -v, --verbose          with --run: one line per operation carried out;\n"
    "                         with --import: the count imported (also on a terminal)\n"
    "  --dry-run              tell, record by record, what a run would do;\n"
    "                         change nothing (with --catch-up: the whole catch-up);\n"
    "                         exit status 2 when a record would fail\n"
    "      --date=YYYY-MM-DD  with --dry-run: what a run on that date would do\n"
    "  --agenda               what daily runs will do, day by day; change nothing\n"
    "      --from=YYYY-MM-DD  the first day (default: today, or tomorrow once\n"
    "                         today's run is made, as for --preview)\n"
    "      --days=N           how many days (default 14, at most 3660)\n"
    "      --json             JSON Lines, one object per action\n"
    "      --html             one HTML page: a calendar of the days, each action\n"
    "                         linked to the screen it puts in place\n"
    "  --list                 the schedule as a table, one line for each record\n"
    "  --export [FILE]        the schedule as JSON Lines, one line for each\n"
    "                         record, on standard output or in FILE\n"
    "  --import FILE          replace the schedule with the records of FILE\n"
    "                         ('-': standard input); KELPDAY.BAK keeps the old one\n"
    "      --force            with --import: also a FILE of no records\n"
    "  --history              the changes made to the display files and the\n"
    "                         schedule, dated, from KELPDAY.HIS\n"
    "      --since=YYYY-MM-DD, --until=YYYY-MM-DD  only the days from, to\n"
    "      --json             JSON Lines, one object per line of the history\n"
    "  --preview NAME         the display file NAME.CLR as the runs up to --date\n"
    "                         (default today) will leave it, as callers see it;\n"
    "                         the runs from today's (tomorrow's once it is made)\n"
    "      --plain            NAME.BBS instead\n"
    "      --raw              its bytes unchanged (no CP437 to UTF-8)\n"
    "      --which            only which file it will be, and the record\n"
    "      --html             one HTML page of the screen, as callers see it\n"
    "  -C, --directory=DIR    change to DIR first, where KELPDAY.CFG and\n"
    "                         KELPDAY.DAT are\n"
    "  -w, --wait=SECONDS     wait up to SECONDS for a schedule that another\n"
    "                         program is changing (default 60; 0: do not wait)\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0 when all went well; 1 when the display file of --preview will\n"
    "not be there; 2 when a record failed (or for --dry-run would fail), when the\n"
    "directory holds no KELPDAY.CFG, or on a file error, which is logged in\n"
    "KELPDAY.LOG and told on standard error (also when memory runs out or\n"
    "standard output cannot be written); 3 when no window\n"
    "can be opened; 64 for a usage error; 65 for an import file with bad lines\n"
    "(each told as FILE:LINE: reason); 75 when the schedule stayed busy\n"
    "(KELPDAY.LCK), or for --run a display or data directory that another\n"
    "schedule's writer was changing.\n";

// Whether `out` is the process's standard output, and that a terminal.
bool is_terminal(const std::ostream& out) {
  return &out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace

int run_command_line(const Options& options, const Clock& clock, std::ostream& out,
                     std::ostream& err) {
  if (!options.error.empty()) {
    err << "kelpday: " << options.error << "\n" << kUsageHint;
    return kExitUsage;
  }
  switch (options.mode) {
    case Mode::help:
      out << kHelp;
      return 0;
    case Mode::version:
      out << version_text("kelpday");
      return 0;
    default:
      break;
  }
  if (options.mode == Mode::manager) {
    err << "kelpday: the manager is not started from here\n" << kUsageHint;
    return kExitUsage;
  }
  if (const int entered = enter_system_directory(options.directories, options.verbose, err);
      entered != 0) {
    return entered;
  }
  // No mode succeeds, or leaves a file, where there is no schedule.
  if (!schedule_directory_found(err)) return kExitFileError;
  switch (options.mode) {
    case Mode::run:
      return run_mode(options, clock, out, err);
    case Mode::dry_run:
      return dry_run_mode(options, clock, out, err);
    case Mode::agenda:
      return agenda_mode(options, clock, out, err);
    case Mode::history:
      return history_mode(options, out, err);
    case Mode::preview:
      return preview_mode(options, clock, out, err);
    case Mode::list:
      return list_schedule(clock.today(), out, err);
    case Mode::export_text:
      return export_schedule(options.file, out, err);
    case Mode::import_text:
      return import_schedule(
          ImportRequest{options.file, options.wait_seconds, options.force, STDIN_FILENO,
                        options.verbose || is_terminal(out), clock.today()},
          out, err);
    case Mode::manager:
    case Mode::help:
    case Mode::version:
      break;
  }
  return kExitUsage;
}

}  // namespace kelpday
