// The commands of the File menu: Rotate (one schedule run), Pack (the
// packer run as a child program), View log and History.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_summary.h"
#include "platform/clock.h"

namespace kelpday {

// What Rotate did: kept as data, so that the window and anything that keeps
// a record of runs take the same facts.
// A record that failed on a day a catch-up made up (one cut short, which
// Rotate finishes before its own run).
struct CaughtUpFailure {
  CivilDate day;
  RunFailure failure;
};

struct RotateOutcome {
  bool ran = false;     // false: nothing was carried out (busy, refused)
  std::string refused;  // why the schedule was not run, when it was not
  RunSummary summary;   // the records carried out and those that failed
  std::vector<CaughtUpFailure> caught_up_failures;
  std::vector<std::string> warnings;  // sentences: what the run made good or left
  std::string not_recorded;           // why KELPDAY.RUN could not take the date
  std::string log_failure;            // why KELPDAY.LOG could not take the line
};

// Runs the whole schedule through the run sequence of --run
// (run/run_sequence.h), under a " Working, Please Wait." box: a busy
// schedule is said so and nothing runs; a catch-up that a crash cut short
// is finished first; the date it ran as is recorded. A record that fails
// does not stop the records after it; when any failed, the log gets its
// one line. A configuration whose directory is the host's root is refused
// before any file is touched. Only a KELPDAY.DAT or KELPDAY.RUN that
// cannot be read or take the records back ends the program (code 2).
RotateOutcome rotate_schedule(const Clock& clock);
// The window's lines for an outcome that ran: how many records were
// carried out, then each failure ("003 NEWS  KDAT\NEWS.BBS: reason"),
// those of the days a catch-up made first with their date, then the
// warnings.
std::vector<std::string> rotate_outcome_lines(const RotateOutcome& outcome);
// rotate_schedule, then its outcome in the window (message_window.h), or
// why it was refused in the error popup.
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
// What a pack that went well did, from the record counts of KELPDAY.DAT
// before and after: "Packed: 3 deleted records removed".
std::string pack_done_text(std::uint64_t records_before, std::uint64_t records_after);
inline void pack_command() { pack_command(packer_command()); }

// The log file in the viewer; "No log yet" when there is no KELPDAY.LOG.
void view_log_command();

// The history (KELPDAY.HIS) newest first in a window of View log's place
// and colours, paged as the viewer pages (history_rows.h); "No history yet"
// when there is none, and why when it cannot be read ("Cannot read
// KELPDAY.HIS: reason"), in the window.
void view_history_command();
inline constexpr const char* kHistoryTitle = "[ KELPDAY History ]";

}  // namespace kelpday
