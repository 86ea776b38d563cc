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

#include <functional>

namespace kelpday {

constexpr int kExitOutOfMemory = 2;

int program_frame(const char* program, int output_error_status, const std::function<int()>& body);

// Set up where a function's locals are named by the hooks of error_init:
// when the function ends by an exception, the clean-up hook runs while they
// still exist, and both hooks are cleared so nothing calls them later.
class ErrorHooksScope {
 public:
  ErrorHooksScope();
  ~ErrorHooksScope();
  ErrorHooksScope(const ErrorHooksScope&) = delete;
  ErrorHooksScope& operator=(const ErrorHooksScope&) = delete;

 private:
  int exceptions_;
};

}  // namespace kelpday
