#include "common/error.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/file_operations.h"

namespace kelpday {
namespace {

constexpr std::size_t kProgramNameMax = 37;  // with ": " the prefix holds 39
constexpr std::size_t kLogFileNameMax = 11;
constexpr const char* kUndefined = "Undefined Error.";

}  // namespace

const std::vector<std::string> kKelpdayMessages = {"", "Out of Memory", "File I/O Error",
                                                   "Windowing Error"};
const std::vector<std::string> kKdycvtMessages = {"", "Out of Memory", "File I/O Error",
                                                  "Windowing Error"};
const std::vector<std::string> kKdypackMessages = {"", "File I/O Error"};

ErrorState& error_state() {
  static ErrorState s;
  return s;
}

void error_reset() { error_state() = ErrorState{}; }

void error_init(std::string_view program_name, std::string_view log_file, CleanupHook cleanup_hook,
                DisplayHook display_hook, std::uint16_t log_switch, std::int16_t highest_code,
                const std::vector<std::string>& messages) {
  ErrorState& s = error_state();
  s.prefix = std::string(program_name.substr(0, kProgramNameMax)) + ": ";
  s.log_file = std::string(log_file.substr(0, kLogFileNameMax));
  s.cleanup_hook = std::move(cleanup_hook);
  s.display_hook = std::move(display_hook);
  s.log_switch = log_switch;
  s.highest_code = highest_code;
  s.messages = messages;
  s.log_failure.clear();
  s.log_failure_hook = nullptr;
}

std::string error_line(std::int16_t code) {
  const ErrorState& s = error_state();
  const char* message = kUndefined;
  if (code >= 0 && code <= s.highest_code && static_cast<std::size_t>(code) < s.messages.size()) {
    message = s.messages[static_cast<std::size_t>(code)].c_str();
  }
  return s.prefix + message;
}

void error_set_log_switch(std::uint16_t on) { error_state().log_switch = on; }

bool log_write(const std::string& line) {
  ErrorState& s = error_state();
  if (s.log_switch == 0 || s.log_file.empty()) return true;
  // The log is written in place: only a file of one name, through no link
  // of another user's to a file not theirs.
  const IoResult<> written = append_text(s.log_file, line + "\r\n", File::Links::own);
  if (!written) {
    s.log_failure = written.failure().message();
    if (s.log_failure_hook) {
      try {
        s.log_failure_hook(s.log_failure);
      } catch (...) {
      }
    }
  }
  return written.ok();
}

void log_append(const std::string& line) {
  ErrorState& s = error_state();
  // The switch governs the log file only: a fatal error is still shown, so
  // a sysop who turned the log off still learns why the program ended.
  log_write(line);
  if (s.display_hook) {
    try {
      s.display_hook(line);
    } catch (...) {
      // Nothing may keep a fatal error from ending the program.
    }
  }
}

void error_exit(std::int16_t code, const IoFailure& cause) { error_exit(code, cause.message()); }

void error_exit(std::int16_t code, std::string reason) {
  ErrorState& s = error_state();
  s.exit_code = code;
  s.exit_reason = std::move(reason);
  if (code != 0) log_append(error_line(code));
  // Run once: a test's terminate that throws unwinds through an
  // ErrorHooksScope, which must not clean up a second time.
  if (CleanupHook hook = std::exchange(s.cleanup_hook, nullptr)) {
    try {
      hook();
    } catch (...) {
    }
  }
  if (s.terminate) s.terminate(code);
  (void)std::fflush(nullptr);
  std::exit(code);
}

}  // namespace kelpday
