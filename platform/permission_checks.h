// Test fixture: runs code as the permission checks on files see an owner
// without privilege, also when the suite runs as root, so that a file or
// directory closed to its owner (mode 0000, 0300) fails as it would for a
// BBS user.
#pragma once

#include <functional>

namespace kelpday::testing {

// Runs `body` in a thread of its own that has given up the capabilities
// that pass by permission checks (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH):
// capabilities are each thread's, so the rest of the process keeps them.
// What `body` throws is thrown again here. False when the thread could not
// give them up (body not run).
bool with_permission_checks(const std::function<void()>& body);

}  // namespace kelpday::testing
