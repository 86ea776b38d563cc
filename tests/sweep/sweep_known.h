// Faults the sweep finds that are not fixed yet, each with the violation it
// shows. A known fault is reported, not failed; one that no longer shows
// fails, so that its entry is taken out when the fix lands.
#pragma once

#include <string>
#include <vector>

namespace kelpday::testing {

struct KnownFault {
  const char* operation;  // Operation::name
  const char* shows;      // parts of the violation's text, in order, "*" between them
  const char* what;       // the fault, in a line
};

const std::vector<KnownFault>& known_faults();

// Fails (gtest) every violation that no known fault of the operation
// explains, and every known fault of it that did not show. Returns how many
// violations were known ones.
int expect_known_faults(const std::string& operation, const std::vector<std::string>& violations);

}  // namespace kelpday::testing
