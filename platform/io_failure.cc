#include "platform/io_failure.h"

#include <cstring>

namespace kelpday {

std::string IoFailure::reason() const {
  return detail.empty() ? std::string(std::strerror(err)) : detail;
}

std::string IoFailure::message() const { return name + ": " + reason(); }

}  // namespace kelpday
