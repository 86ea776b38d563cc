// A mixed schedule for the benchmarks of the agenda and of catch-up, laid
// out in the current directory: KELPDAY.CFG (display directory DISP,
// data directory KDAT), KELPDAY.DAT and the files.
//
// The records (fixed seed) are a quarter each of rotations (on every run,
// every 1 to 14 days, on a weekday; three alternatives), moves, copies and
// deletes on random dates; a quarter of them .BBS only. Each has a display
// file; a tenth of the prepared files are missing.
#pragma once

namespace kelpday::bench {

void lay_out_mixed_schedule(int records);

}  // namespace kelpday::bench
