// kelpday --dry-run: tells, record by record, what a run would do today or on
// --date, and changes nothing. It reads without the schedule lock.
#pragma once

#include <ostream>

#include "cli/options.h"
#include "platform/clock.h"

namespace kelpday {

int dry_run_mode(const Options& options, const Clock& clock, std::ostream& out,
                 std::ostream& err);

}  // namespace kelpday
