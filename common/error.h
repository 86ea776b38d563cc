// The one fatal-error path of every program: error codes, the log file
// "KELPDAY.LOG" and the way out of the process.
//
// A program registers its name, the log file and two optional hooks with
// error_init; error_exit then logs "NAME: message" (for a nonzero code),
// lets the display hook show it, runs the clean-up hook and ends the process
// with the code as exit status. Until error_init has run, error_exit only
// ends the process. A file error ends with the failure that caused it
// ("NAME: reason"), which the hooks find in error_state().exit_reason.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io_failure.h"

namespace kelpday {

// The log file that every program of the system writes.
constexpr const char* kLogFileName = "KELPDAY.LOG";

using CleanupHook = std::function<void()>;
using DisplayHook = std::function<void(const std::string& line)>;

// The message tables of the three programs, indexed by code.
extern const std::vector<std::string> kKelpdayMessages;  // codes 0-3
extern const std::vector<std::string> kKdycvtMessages;   // codes 0-3
extern const std::vector<std::string> kKdypackMessages;  // codes 0-1

void error_init(std::string_view program_name, std::string_view log_file, CleanupHook cleanup_hook,
                DisplayHook display_hook, std::uint16_t log_switch, std::int16_t highest_code,
                const std::vector<std::string>& messages);

// Logs (nonzero code), shows, cleans up and ends the process. Never returns.
// `reason`: why, for the hooks ("NAME: reason" of the file failure that
// ends it; empty when none did).
[[noreturn]] void error_exit(std::int16_t code, std::string reason = {});
[[noreturn]] void error_exit(std::int16_t code, const IoFailure& cause);

// Appends one line (CR LF added) to the log, unless the log switch is off,
// and hands it to the display hook.
void log_append(const std::string& line);
// The log part of log_append alone: false when the log could not take the
// line, the reason then in log_failure and told to the log failure hook.
bool log_write(const std::string& line);

// The line error_exit would log for a code: prefix and message.
std::string error_line(std::int16_t code);

// Switches the log on (nonzero) or off after error_init.
void error_set_log_switch(std::uint16_t on);

// Module state, for tests and for the command-line modes.
struct ErrorState {
  std::string prefix;    // program name and ": ", at most 39 characters
  std::string log_file;  // at most 11 characters
  CleanupHook cleanup_hook;
  DisplayHook display_hook;
  std::uint16_t log_switch = 0;
  std::int16_t highest_code = 0;
  std::vector<std::string> messages;
  // Why the last line could not be logged ("KELPDAY.LOG: Permission
  // denied"); empty while every line went in.
  std::string log_failure;
  // Called with that reason each time a line cannot be logged: a log that
  // cannot be written is said where the program speaks (standard error).
  std::function<void(const std::string& reason)> log_failure_hook;
  // The code and the reason of the error_exit under way, for the hooks (a
  // clean-up that tells the user more about a fatal error).
  std::int16_t exit_code = 0;
  std::string exit_reason;
  // How the process ends. Unset: stdio is flushed and std::exit ends the
  // process with the code. Tests set it to observe error_exit; it must not
  // return (throw instead), else the process ends as when unset.
  std::function<void(int)> terminate;
};
ErrorState& error_state();
// Back to the state before error_init.
void error_reset();

}  // namespace kelpday
