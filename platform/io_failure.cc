#include "platform/io_failure.h"

#include <cstring>

namespace kelpday {

std::string IoFailure::message() const {
  std::string reason = detail.empty() ? std::string(std::strerror(err)) : detail;
  return name + ": " + reason;
}

}  // namespace kelpday
