// kelpday --dry-run [--catch-up]: tells, record by record, what a run would
// do today or on --date, and changes nothing. It reads without the schedule
// lock. The run is foreseen on a model of the files, so a step sees what the
// earlier steps of the run would have done. With --catch-up the missed days
// that a catch-up would carry out come first, each with its due records.
// Exit status 2 when a record would fail (the run's status), 0 otherwise.
#pragma once

#include <ostream>

#include "cli/options.h"
#include "platform/clock.h"

namespace kelpday {

int dry_run_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err);

}  // namespace kelpday
