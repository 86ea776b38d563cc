// kelpday's command line: parses it and carries out the mode it names. The
// manager itself is started by main; everything else is here.
#pragma once

#include <ostream>

#include "cli/options.h"
#include "platform/clock.h"

namespace kelpday {

// Carries out a parsed command line other than the manager and returns the
// exit status. A usage error is told on err with a hint (kExitUsage).
int run_command_line(const Options& options, const Clock& clock, std::ostream& out,
                     std::ostream& err);

}  // namespace kelpday
