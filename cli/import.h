// kelpday --import FILE: replaces the whole schedule with the records of a
// JSON Lines file (see record_json.h), as --export writes it or as written
// by hand. FILE "-" is standard input.
//
// Only a directory that holds KELPDAY.CFG takes an import (the command line
// asks schedule_directory_found, mode_support.h, before any mode). Every
// line is checked before anything is changed; blank lines are passed over. A bad
// line is told as "FILE:LINE: reason" (the first 20 of them, then how many
// more), and the import ends with exit status 65 without touching a file; a
// line longer than kMaxImportLine (import_input.h) ends the reading there. A
// read that fails, of FILE or of standard input, is a file error (2), never
// the end of the input. An input of no records over a schedule that holds
// records is refused (65) unless `force`. Otherwise, under the schedule lock:
//   - the present KELPDAY.DAT, unless empty, is kept as KELPDAY.BAK
//     (a second name of the same file, or a copy where there are no links),
//     replacing an older backup; an empty schedule never replaces a backup;
//   - the new KELPDAY.DAT is written beside the old one, flushed to disk and
//     renamed over it (keeping its mode), and the directory is flushed, so
//     KELPDAY.DAT is at every moment the old schedule or the whole new one.
//     A KELPDAY.DAT that is a symbolic link stays one: the file it names is
//     replaced.
#pragma once

#include <ostream>
#include <string>

#include "platform/clock.h"

namespace kelpday {

struct ImportRequest {
  std::string file;      // "-": standard input
  int wait_seconds = 0;  // for a busy schedule
  bool force = false;    // also an input of no records over records
  int stdin_fd = 0;      // standard input, for FILE "-"
  // Tell on `out` how many records were imported: a sysop at a terminal,
  // or -v; a cron job's import mails nothing.
  bool tell_count = true;
  CivilDate today;  // day counts converted to DOS stamps are of days before it
};

// Returns 0 (once imported, the count told on `out` when asked); 65 for bad
// input; kExitBusy when the schedule stays busy; 2 on a file error (told on
// `err` with the file and the reason).
int import_schedule(const ImportRequest& request, std::ostream& out, std::ostream& err);

}  // namespace kelpday
