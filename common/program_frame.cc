#include "common/program_frame.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <utility>

#include "common/error.h"
#include "platform/standard_streams.h"

namespace kelpday {
namespace {

void out_of_memory(const char* program) {
  // Printed first, because building the log line allocates and may throw again.
  std::fprintf(stderr, "%s: out of memory; stopped, and what was under way is undone\n", program);
  ErrorState& s = error_state();
  try {
    if (!s.prefix.empty()) log_append(s.prefix + kKelpdayMessages[1]);
    if (s.cleanup_hook) s.cleanup_hook();
  } catch (...) {
    // Nothing more can be done without memory.
  }
}

}  // namespace

std::function<void(const std::string& reason)> tell_log_failure_once(std::FILE* err,
                                                                     std::string program) {
  return [err, program = std::move(program), told = false](const std::string& reason) mutable {
    if (std::exchange(told, true)) return;
    std::fprintf(err, "%s: cannot write the log: %s\n", program.c_str(), reason.c_str());
    (void)std::fflush(err);
  };
}

int program_frame(const char* program, int output_error_status, const std::function<int()>& body) {
  hold_standard_descriptors();
  int status = 0;
  try {
    status = body();
  } catch (const std::bad_alloc&) {
    out_of_memory(program);
    status = kExitOutOfMemory;
  }
  int err = 0;
  // A body that failed has told its failure (an export to standard output
  // also this one).
  if (!close_standard_output(std::cout, err) && status == 0) {
    std::fprintf(stderr, "%s: write error: standard output%s%s\n", program, err != 0 ? ": " : "",
                 err != 0 ? std::strerror(err) : "");
    status = output_error_status;
  }
  return status;
}

ErrorHooksScope::ErrorHooksScope() : exceptions_(std::uncaught_exceptions()) {}

ErrorHooksScope::ErrorHooksScope(ErrorHooks hooks)
    : exceptions_(std::uncaught_exceptions()), owns_hooks_(true) {
  ErrorState& s = error_state();
  s.cleanup_hook = std::move(hooks.cleanup);
  s.display_hook = std::move(hooks.display);
  s.log_failure_hook = std::move(hooks.log_failure);
}

ErrorHooksScope::~ErrorHooksScope() {
  const bool unwinding = std::uncaught_exceptions() > exceptions_;
  if (!unwinding && !owns_hooks_) return;
  ErrorState& s = error_state();
  if (unwinding) {
    try {
      if (s.cleanup_hook) s.cleanup_hook();
    } catch (...) {
    }
  }
  s.cleanup_hook = nullptr;
  s.display_hook = nullptr;
  if (owns_hooks_) s.log_failure_hook = nullptr;
}

}  // namespace kelpday
