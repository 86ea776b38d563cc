#include "cli/checked_output.h"

#include <cerrno>
#include <cstring>

namespace kelpday {

bool CheckedOutput::check() {
  if (ok_ && !out_) {
    ok_ = false;
    errno_ = errno;
  }
  return ok_;
}

bool CheckedOutput::write(std::string_view text) {
  if (!ok_) return false;
  errno = 0;
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  return check();
}

bool CheckedOutput::flush() {
  if (!ok_) return false;
  errno = 0;
  out_.flush();
  return check();
}

std::string CheckedOutput::reason() const { return errno_ != 0 ? std::strerror(errno_) : ""; }

std::string CheckedOutput::failure() const {
  const std::string why = reason();
  return "write error: standard output" + (why.empty() ? std::string() : ": " + why);
}

}  // namespace kelpday
