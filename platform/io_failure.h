// The reason for the last failure of a file operation: one record for the
// process, which every file service sets, so that command-line modes can
// tell the user which file failed and why.
#pragma once

#include <string>
#include <string_view>

namespace kelpday {

// The reason for the last failure of a file operation, for messages:
// "NAME: reason". Empty name when nothing has failed yet.
struct IoFailure {
  std::string name;   // the DOS name as the system formed it
  int err = 0;        // errno, or 0 when the reason is in `detail`
  std::string detail; // set when the reason is not an errno (ambiguous name)
  std::string message() const;  // "NAME: reason"
};
const IoFailure& last_io_failure();
void clear_io_failure();
// Puts back a failure saved earlier, so that work done after a failure (the
// log line of a fatal error) does not hide the failure that caused it.
void set_io_failure(IoFailure failure);

// Records a failure of the file named `name` (the DOS name as formed).
void record_io_failure(std::string_view name, int err, std::string detail = {});

}  // namespace kelpday
