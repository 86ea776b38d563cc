// kelpday: the full-screen manager, or the schedule run from the command line.
#include <iostream>

#include "manager/cli.h"
#include "platform/clock.h"

int main(int argc, char** argv) {
  if (!kelpday::wants_command_line(argc, argv)) {
    std::cerr << "kelpday: the full-screen manager is not part of this build; "
                 "see kelpday --help\n";
    return kelpday::kExitUsage;
  }
  kelpday::SystemClock clock;
  return kelpday::run_command_line(argc, argv, clock, std::cout, std::cerr);
}
