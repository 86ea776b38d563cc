/*
 * Keeps the last failure in one global that each setter overwrites whole, so an earlier failure
 * survives only as a copy.
 */
#include "platform/io_failure.h"

#include <cstring>
#include <utility>

namespace kelpday {
namespace {

IoFailure g_last_failure;

}  // namespace

void record_io_failure(std::string_view name, int err, std::string detail) {
  g_last_failure.name = std::string(name);
  g_last_failure.err = err;
  g_last_failure.detail = std::move(detail);
}

std::string IoFailure::message() const {
  // The detail wins: an err recorded along with it does not show in the message.
  std::string reason = detail.empty() ? std::string(std::strerror(err)) : detail;
  return name + ": " + reason;
}

const IoFailure& last_io_failure() { return g_last_failure; }
void clear_io_failure() { g_last_failure = IoFailure{}; }
void set_io_failure(IoFailure failure) { g_last_failure = std::move(failure); }

}  // namespace kelpday
