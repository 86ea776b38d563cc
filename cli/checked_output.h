// The output of a command-line mode on a stream (standard output), checked
// as it goes: the reason of the first write that fails is kept, because by
// the end of the program the system's errno is long gone.
//
//   CheckedOutput output(out);
//   output.write(block);                       // as often as needed
//   if (!output.flush()) err << "kelpday: " << output.failure() << "\n";
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace kelpday {

class CheckedOutput {
 public:
  explicit CheckedOutput(std::ostream& out) : out_(out) {}

  // Writes `text`; false once any write has failed (nothing more is written).
  bool write(std::string_view text);
  // Flushes the stream; false once any write or this flush failed.
  bool flush();
  bool ok() const { return ok_; }

  // The system's reason of the failure ("No space left on device"), or empty
  // when it gave none.
  std::string reason() const;
  // "write error: standard output: REASON".
  std::string failure() const;

 private:
  bool check();

  std::ostream& out_;
  bool ok_ = true;
  int errno_ = 0;
};

}  // namespace kelpday
