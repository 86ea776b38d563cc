// The frame around each program's main (kelpday, kdypack, kdycvt):
//   - closed standard descriptors are held (platform/standard_streams.h);
//   - memory that runs out anywhere (std::bad_alloc) ends the program with
//     a message, the log line "NAME: Out of Memory" once error_init has run,
//     the clean-up hook, and status kExitOutOfMemory; what the unwinding
//     destroys (unfinished temporary files) is removed on the way;
//   - standard output is flushed and closed at the end; when that fails
//     after a body that went well, it is told and the program ends with
//     `output_error_status` (a body that failed keeps its status and its
//     own message).
//
//   int main(int argc, char** argv) {
//     return kelpday::program_frame("kdypack", 1, [&] { return pack_main(argc, argv); });
//   }
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "common/error.h"

namespace kelpday {

constexpr int kExitOutOfMemory = 2;

int program_frame(const char* program, int output_error_status, const std::function<int()>& body);

// The hooks of error_exit (see error.h) that a function installs for its
// own run: what it cleans up, where it shows a fatal line, where it tells
// a log that cannot be written.
struct ErrorHooks {
  CleanupHook cleanup;
  DisplayHook display;
  std::function<void(const std::string& reason)> log_failure;
};

// A log_failure hook for a program that speaks on `err`: the first log line
// that cannot be written is told there, once ("KDYPACK: cannot write the
// log: KELPDAY.LOG: has 2 links"), as --run tells it; the rest only fail.
std::function<void(const std::string& reason)> tell_log_failure_once(std::FILE* err,
                                                                     std::string program);

// Set up where a function's locals are named by the hooks of error_exit:
// when the function ends by an exception, the clean-up hook runs while they
// still exist, and the hooks are cleared so nothing calls them later.
//   - ErrorHooksScope() guards the hooks error_init installed; a return
//     leaves them for an error_exit of the caller.
//   - ErrorHooksScope(hooks) installs `hooks` for the scope (error_init has
//     run) and clears them however the scope is left: hooks that speak to
//     the function's own streams never outlive it.
class ErrorHooksScope {
 public:
  ErrorHooksScope();
  explicit ErrorHooksScope(ErrorHooks hooks);
  ~ErrorHooksScope();
  ErrorHooksScope(const ErrorHooksScope&) = delete;
  ErrorHooksScope& operator=(const ErrorHooksScope&) = delete;

 private:
  int exceptions_;
  bool owns_hooks_ = false;  // installed here: cleared on every way out
};

}  // namespace kelpday
