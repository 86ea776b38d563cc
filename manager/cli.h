// The command line of kelpday: the schedule run for cron and systemd
// timers, and a dry run that tells what a run would do.
//
//   kelpday --run [--verbose] [-C DIR]
//   kelpday --dry-run [--date YYYY-MM-DD] [-C DIR]
//   kelpday --help | --version
//
// The run works on KELPDAY.CFG and KELPDAY.DAT of the current directory (or
// of DIR) exactly as the manager's Rotate command does, without the screen.
// Exit status: 0 when the run ended normally; 2 on a file error, logged as
// "KELPDAY 2.20: File I/O Error" (unless the configuration switches the log
// off) and told on standard error with the file and the reason; 64 for a
// usage error, which touches nothing.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace kelpday {

constexpr int kExitFileError = 2;
constexpr int kExitUsage = 64;

enum class CliAction { none, run, dry_run, help, version };

struct CommandLine {
  CliAction action = CliAction::none;
  bool verbose = false;
  std::vector<std::string> directories;  // -C, in the order given
  std::optional<CivilDate> date;         // --date
  std::string error;                     // a usage error, when not empty
};

// Parses the arguments after the program name.
CommandLine parse_command_line(const std::vector<std::string>& args);

// Whether kelpday was started (argc as main has it) with arguments for the
// command line rather than for the full-screen manager.
bool wants_command_line(int argc);

// Carries out a command line and returns the exit status. A file error of
// --run ends the process through error_exit with code 2.
int run_command_line(int argc, char** argv, const Clock& clock, std::ostream& out,
                     std::ostream& err);
int run_command_line(const CommandLine& command, const Clock& clock, std::ostream& out,
                     std::ostream& err);

}  // namespace kelpday
