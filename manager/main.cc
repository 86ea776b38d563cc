// kelpday: the full-screen manager, or the schedule run from the command line.
#include <iostream>

#include "manager/cli.h"
#include "manager/startup.h"
#include "platform/clock.h"

int main(int argc, char** argv) {
  kelpday::SystemClock clock;
  if (!kelpday::wants_command_line(argc)) return kelpday::run_manager(clock);
  return kelpday::run_command_line(argc, argv, clock, std::cout, std::cerr);
}
