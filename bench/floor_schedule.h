// What the floors that read a schedule share: KELPDAY.DAT and KELPDAY.CFG
// read plainly from the current directory, the records decoded field by
// field, and the civil-date arithmetic of their due rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelpday::bench {

struct FloorRecord {
  std::string display, source;  // trailing blanks removed
  std::uint16_t kind, mode, arg, last, day, bbs, count, next;
};

// The records of KELPDAY.DAT (none when it cannot be read).
std::vector<FloorRecord> read_floor_records();
// The display (offset 0) or data (offset 61) directory of KELPDAY.CFG as a
// host path ("KDAT\\" -> "KDAT/"; "./" when empty).
std::string configured_directory(std::size_t offset);

std::vector<unsigned char> read_whole_file(const char* name);

// Days since 1970-01-01 of a civil date, and back (H. Hinnant's algorithms).
long days_from_civil(long y, unsigned m, unsigned d);
void civil_from_days(long z, long& y, unsigned& m, unsigned& d);
// 0 Sunday .. 6 Saturday.
inline unsigned weekday_of(long days) { return static_cast<unsigned>((days % 7 + 11) % 7); }

}  // namespace kelpday::bench
