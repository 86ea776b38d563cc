// kelpday --run: the schedule run for cron and systemd timers, exactly as
// the manager's Rotate command does it, without the screen.
//
// The run takes the schedule lock before it reads anything and holds it to
// the end. Exit status: 0 when the run ended normally; 2 on a file error
// (logged as "KELPDAY 2.20: File I/O Error" unless the configuration
// switches the log off, and told on standard error with the file and the
// reason); kExitBusy when another program holds the lock.
#pragma once

#include <ostream>

#include "cli/options.h"
#include "platform/clock.h"

namespace kelpday {

// A file error ends the process through error_exit with code 2.
int run_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err);

}  // namespace kelpday
