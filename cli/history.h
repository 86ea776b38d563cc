// kelpday --history [--since DATE] [--until DATE] [--json]: the history of
// the changes made to the display files and the schedule (common/history_file.h),
// from the oldest line on, those of the days from --since to --until (both
// included). It changes no file and reads without the schedule lock.
//
// Text, one line per entry:
//   2027-12-25 00:05:01 run #3 NEWS: copy KDAT\NEWS.BBS to BBS\NEWS.BBS
//   2027-12-27 00:05:01 catch-up for 2027-12-26 #4 OLD: delete BBS\OLD.CLR
//   2027-12-25 00:05:01 run: totals: 14 records, 12 changed, 1 failed
// with ": failed: REASON" (or ": unchanged: REASON") after a change that did
// not go through. With --json, JSON Lines with the fields "time" (with its
// UTC offset, "2027-12-25T00:05:01+01:00"), "program",
// "day", "type" ("change" or "total"), for a change "record", "display",
// "action", "from", "to", for a total "records", "changed", "failed", and
// "result" ("ok", "unchanged", "failed") and "reason" when there is one.
// Lines cut short by a crash, or not in the format, are passed over and
// counted on standard error.
#pragma once

#include <ostream>
#include <string>

#include "cli/options.h"
#include "common/history_writer.h"

namespace kelpday {

int history_mode(const Options& options, std::ostream& out, std::ostream& err);

std::string history_text_line(const HistoryEntry& e);
std::string history_json_line(const HistoryEntry& e);

// How a command-line writer tells a history that cannot be written:
// "kelpday: warning: cannot write the history: NAME: reason" on err.
HistoryWarning history_warning(std::ostream& err);

}  // namespace kelpday
