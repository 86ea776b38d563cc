// Lets a test observe error_exit: while an ErrorExitTrap lives, error_exit
// throws ErrorExit with the code instead of ending the process. The error
// module is reset when the trap is made and when it goes.
#pragma once

#include "common/error.h"

namespace kelpday::testing {

struct ErrorExit {
  int code;
};

class ErrorExitTrap {
 public:
  ErrorExitTrap() {
    error_reset();
    error_state().terminate = [](int code) { throw ErrorExit{code}; };
  }
  ~ErrorExitTrap() { error_reset(); }
  ErrorExitTrap(const ErrorExitTrap&) = delete;
  ErrorExitTrap& operator=(const ErrorExitTrap&) = delete;

  // Runs f and returns the code error_exit was called with; -1000 when f
  // returned without calling it.
  template <typename F>
  static int exit_code_of(F&& f) {
    try {
      f();
    } catch (const ErrorExit& e) {
      return e.code;
    }
    return -1000;
  }
};

}  // namespace kelpday::testing
