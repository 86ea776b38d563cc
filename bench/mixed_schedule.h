// A mixed schedule for the benchmarks of the agenda and of catch-up, laid
// out in the current directory: KELPDAY.CFG (display directory DISP,
// data directory KDAT), KELPDAY.DAT and the files.
//
// The records (fixed seed) are a quarter each of rotations (on every run,
// every 1 to 14 days, on a weekday; three alternatives), moves, copies and
// deletes on random dates; a quarter of them .BBS only. Each has a display
// file; a tenth of the prepared files are missing.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace kelpday::bench {

void lay_out_mixed_schedule(int records);

// The timing fields of a record of `kind` (1 rotation, 2 move, 3 copy,
// 4 delete) drawn from `rng`, its prepared files (named after `source`,
// a tenth missing) laid out in KDAT: the record of either schedule.
struct MixedTiming {
  std::uint16_t mode = 0;
  std::uint16_t arg = 0;
  std::uint16_t last_or_month = 0;
  std::uint16_t day = 0;
};
MixedTiming lay_out_mixed_record(int kind, const std::string& source, std::mt19937& rng);

}  // namespace kelpday::bench
