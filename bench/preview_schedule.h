// The schedule that the preview benchmarks foresee: 10,000 records (fixed
// seed) over 400 display names, a quarter each of rotations (on every run,
// every 1 to 14 days, on a weekday), moves, copies and deletes on random
// dates, so that about 19 records share each display file (the deletes have
// names of their own); a tenth of the prepared files are missing.
//
//   lay_out_preview_schedule();   // in the current directory
//   days_ahead(364);              // "YYYY-MM-DD", a year ahead
#pragma once

#include <string>

namespace kelpday::bench {

inline constexpr int kPreviewRecords = 10000;

// Writes KELPDAY.CFG, KELPDAY.DAT, DISP\ and KDAT\ in the current directory.
void lay_out_preview_schedule();

// Today + `days` days, as YYYY-MM-DD.
std::string days_ahead(long days);

}  // namespace kelpday::bench
