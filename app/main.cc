// kelpday: the full-screen manager, or a command-line mode.
#include <iostream>

#include "cli/command_line.h"
#include "cli/journal_stream.h"
#include "cli/mode_support.h"
#include "cli/options.h"
#include "common/program_frame.h"
#include "manager/startup.h"
#include "platform/clock.h"

int main(int argc, char** argv) {
  // Out of memory and a failed standard output end it as program_frame.h says.
  return kelpday::program_frame("kelpday", 2, [&] {
    kelpday::SystemClock clock;
    const kelpday::Options options = kelpday::parse_options(argc, argv);
    if (options.mode == kelpday::Mode::manager && options.error.empty()) {
      if (const int entered =
              kelpday::enter_system_directory(options.directories, false, std::cerr);
          entered != 0) {
        return entered;
      }
      return kelpday::run_manager(clock);
    }
    // Where standard error is the journal, each line carries its priority.
    const kelpday::JournalPriorities journal;
    return kelpday::run_command_line(options, clock, std::cout, std::cerr);
  });
}
