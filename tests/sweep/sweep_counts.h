// The sweep's counts: each operation prints its line and leaves it in the
// counts directory (KELPDAY_SWEEP_COUNTS), where the summary adds them up.
#pragma once

#include <string>

#include "tests/sweep/fault_sweep.h"

namespace kelpday::testing {

// "NAME: M fault points (open 12, read 7, ...), all hold"
std::string sweep_line(const std::string& operation, const SweepResult& r, int known);
// Prints the line and writes "POINTS KNOWN NAME" to the counts directory.
void record_sweep(const std::string& operation, const SweepResult& r, int known);
// Sweeps an operation in a scratch directory, fails every violation that is
// not a known fault, and records the counts when all hold.
void sweep_and_record(const Operation& op);

}  // namespace kelpday::testing
