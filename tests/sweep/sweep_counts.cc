/*
 * Runs one operation's sweep and turns its result into a printed line and a small count file. The
 * number of known violations that expect_known_faults returns goes into both, so a tolerated fault
 * stays visible.
 */
#include "tests/sweep/sweep_counts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/scratch_dir.h"
#include "tests/sweep/sweep_known.h"

namespace kelpday::testing {

std::string sweep_line(const std::string& operation, const SweepResult& r, int known) {
  std::string line = operation + ": " + std::to_string(r.points) + " fault points (";
  bool first = true;
  // The map gives the classes in name order, not in sweep order.
  for (const auto& [call_class, n] : r.per_class) {
    line += (first ? "" : ", ") + call_class + " " + std::to_string(n);
    first = false;
  }
  line += "), ";
  line += known == 0 ? std::string("all hold")
                     : "all hold but " + std::to_string(known) + " known violations";
  return line;
}

void record_sweep(const std::string& operation, const SweepResult& r, int known) {
  const std::string line = sweep_line(operation, r, known);
  std::printf("sweep: %s\n", line.c_str());
  const char* dir = std::getenv("KELPDAY_SWEEP_COUNTS");
  // Unset or empty, the variable leaves only the printed line.
  if (dir == nullptr || *dir == '\0') return;
  std::filesystem::create_directories(dir);
  // "kelpday --run" becomes kelpday___run.count; a repeated run overwrites its file, so nothing is
  // counted twice.
  std::string file = operation;
  for (char& c : file) {
    if (c == ' ' || c == '/' || c == '-') c = '_';
  }
  std::ofstream(std::filesystem::path(dir) / (file + ".count"))
      << r.points << ' ' << known << ' ' << operation << '\n';
}

void sweep_and_record(const Operation& op) {
  ScratchDir scratch;
  const SweepResult r = sweep(op, scratch.path());
  const int known = expect_known_faults(op.name, r.violations);
  // HasFailure also sees failed expectations from earlier in the same test, so a failing test
  // leaves no new count.
  if (!::testing::Test::HasFailure()) record_sweep(op.name, r, known);
}

}  // namespace kelpday::testing
