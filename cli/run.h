// kelpday --run [--catch-up]: the schedule run for cron and systemd timers,
// through the run sequence that the manager's Rotate uses too
// (run/run_sequence.h), without the screen.
//
// This front end reads KELPDAY.CFG under the schedule lock and tells what
// the run does: a record that fails (a missing prepared file, an unwritable
// display directory, a name that cannot name a file) goes on with the next
// record, and once the run is over the failures are told on standard error
// with number, display name, file and reason, a screenful at most, then the
// totals (failure_digest.h); warnings on standard error; with --verbose the
// steps on standard output; progress on standard error when it is a
// terminal. Where standard error is the journal, a run that went well tells
// its totals there too, at info priority (journal_stream.h). With
// --catch-up the days missed since the last recorded run are carried out
// first (run/catch_up.h), each as a run on that date would have been; their
// lines carry the day's date.
//
// Exit status: 0 when every record went well; 2 when a record failed or a
// file could not be read or written (logged once as "KELPDAY 2.20: File I/O
// Error" unless the configuration switches the log off); a read or write
// error on KELPDAY.DAT itself ends the run at once; kExitBusy when another
// program holds the lock.
#pragma once

#include <ostream>

#include "cli/options.h"
#include "platform/clock.h"
#include "run/catch_up.h"

namespace kelpday {

// A file error ends the process through error_exit with code 2.
int run_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err);

// The days a catch-up on `today` makes up, from the run state file; tells
// err of a state file that cannot be read, of a clock set back and of days
// too old to make up, and out (verbose) of the days it makes up.
CatchUpSpan missed_days(const CivilDate& today, std::ostream& out, std::ostream& err, bool verbose);
CatchUpSpan missed_days(const RunStateRead& state, const CivilDate& today, std::ostream& out,
                        std::ostream& err, bool verbose);

}  // namespace kelpday
