#include "cli/command_line.h"

#include <unistd.h>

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

constexpr const char* kUsageHint = "Try 'kelpday --help' for more information.\n";

constexpr const char* kHelp =
    "Usage: kelpday [-C DIR]\n"
    "  or:  kelpday --run [--catch-up] [--verbose] [--wait SECONDS] [-C DIR]\n"
    "  or:  kelpday --dry-run [--catch-up] [--date YYYY-MM-DD] [-C DIR]\n"
    "  or:  kelpday --agenda [--from YYYY-MM-DD] [--days N] [--json] [-C DIR]\n"
    "  or:  kelpday --list | --export [FILE] [-C DIR]\n"
    "  or:  kelpday --import FILE [--force] [--wait SECONDS] [-C DIR]\n"
    "  or:  kelpday --history [--since DATE] [--until DATE] [--json] [-C DIR]\n"
    "  or:  kelpday --preview NAME [--date DATE] [--plain] [--raw|--which] [-C DIR]\n"
    "Keeps the display files of a Spitfire BBS on their schedule.\n"
    "Without a mode kelpday starts the full-screen manager.\n"
    "\n"
    "  --run                  run the schedule once, as the manager's Rotate does;\n"
    "                         a record that fails is told and the run goes on\n"
    "      --catch-up         with --run: first the runs of the days missed since\n"
    "                         the last run (at most 366), as they would have been\n"
    "      --verbose          with --run: one line per operation carried out\n"
    "  --dry-run              tell, record by record, what a run would do;\n"
    "                         change nothing (with --catch-up: the whole catch-up)\n"
    "      --date=YYYY-MM-DD  with --dry-run: what a run on that date would do\n"
    "  --agenda               what daily runs will do, day by day; change nothing\n"
    "      --from=YYYY-MM-DD  the first day (default today)\n"
    "      --days=N           how many days (default 14, at most 3660)\n"
    "      --json             JSON Lines, one object per action\n"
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
    "                         (default today) will leave it, shown as callers see it\n"
    "      --plain            NAME.BBS instead\n"
    "      --raw              its bytes unchanged (no CP437 to UTF-8)\n"
    "      --which            only which file it will be, and the record\n"
    "  -C, --directory=DIR    change to DIR first, where KELPDAY.CFG and\n"
    "                         KELPDAY.DAT are\n"
    "  -w, --wait=SECONDS     wait up to SECONDS for a schedule that another\n"
    "                         program is changing (default 60; 0: do not wait)\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0 when all went well; 1 when the display file of --preview will\n"
    "not be there; 2 when a record failed or on a file error, which is logged in\n"
    "KELPDAY.LOG and told on standard error (also when memory runs out or\n"
    "standard output cannot be written); 3 when no window\n"
    "can be opened; 64 for a usage error; 65 for an import file with bad lines\n"
    "(each told as FILE:LINE: reason); 75 when the schedule stayed busy\n"
    "(KELPDAY.LCK), or for --run a display or data directory that another\n"
    "schedule's writer was changing.\n";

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
    case Mode::manager:
      break;
    case Mode::run:
    case Mode::dry_run:
    case Mode::agenda:
      if (const int entered = enter_system_directory(options.directories, options.verbose, err);
          entered != 0) {
        return entered;
      }
      if (options.mode == Mode::agenda) return agenda_mode(options, clock, out, err);
      return options.mode == Mode::run ? run_mode(options, clock, out, err)
                                       : dry_run_mode(options, clock, out, err);
    case Mode::history:
      if (const int entered = enter_system_directory(options.directories, options.verbose, err);
          entered != 0) {
        return entered;
      }
      return history_mode(options, out, err);
    case Mode::preview:
      if (const int entered = enter_system_directory(options.directories, options.verbose, err);
          entered != 0) {
        return entered;
      }
      return preview_mode(options, clock, out, err);
    case Mode::list:
    case Mode::export_text:
    case Mode::import_text:
      if (const int entered = enter_system_directory(options.directories, options.verbose, err);
          entered != 0) {
        return entered;
      }
      if (options.mode == Mode::list) return list_schedule(clock.today(), out, err);
      if (options.mode == Mode::export_text) return export_schedule(options.file, out, err);
      return import_schedule(
          ImportRequest{options.file, options.wait_seconds, options.force, STDIN_FILENO,
                        clock.today()},
          out, err);
  }
  err << "kelpday: the manager is not started from here\n" << kUsageHint;
  return kExitUsage;
}

}  // namespace kelpday
