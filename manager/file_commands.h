// The commands of the File menu: Rotate (one schedule run), Pack (the
// packer run as a child program) and View log.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"

namespace kelpday {

// Runs the schedule under a " Working, Please Wait." box, holding the
// schedule lock (a busy schedule is said so and nothing runs), and records
// the date it ran as (engine/run_state.h). The first file error ends the
// program with code 2.
void rotate_command(const Clock& clock);

// How the packer is started: /bin/sh runs the program named by its first
// argument, so that a packer that cannot be found is told by the shell, and
// no path is ever part of the command text. The packer is the kdypack
// beside the running program, else the one on PATH.
std::vector<std::string> packer_command();

// Saves the screen, closes the data file, hands the terminal to the program
// of `command` and takes it back, restores the screen and reopens the data
// file (error 2 when it cannot be). The manager holds no lock meanwhile: the
// packer takes it. "Unable to Shell to DOS" when the program cannot be
// started at all; a packer that fails is said so (pack_failure_text).
void pack_command(const std::vector<std::string>& command);
std::string pack_failure_text(int exit_status);
inline void pack_command() { pack_command(packer_command()); }

// The log file in the viewer.
void view_log_command();

}  // namespace kelpday
