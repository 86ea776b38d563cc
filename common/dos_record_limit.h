// The most records the DOS programs can address, and the warning when a
// schedule holds more.
//
// KELPDAY 2.20 for DOS seeks to record i at the 16-bit product i * 34, so
// it reaches records 0 to 1,927 only; the offset of record 1,928 wraps to
// byte 16, and a DOS Rotate of a longer file reads misaligned records
// without end. These programs address records with 64-bit offsets and keep
// working; when a schedule grows past the limit they say so, and go on.
#pragma once

#include <cstdint>
#include <string>

namespace kelpday {

inline constexpr std::uint64_t kDosRecordLimit = 1928;

// "the schedule holds 1929 records, more than the 1,928 that the DOS
// programs can address: ..." for a schedule past the limit; empty when not.
std::string dos_record_limit_warning(std::uint64_t records);

// The same, short enough for the manager's error popup.
std::string dos_record_limit_popup(std::uint64_t records);

}  // namespace kelpday
