// KDYCVT: converts the schedule of the previous release (KELPDAY.CFG as
// 70-byte legacy records, see legacy_record.h) into "KELPDAY.DAT" and then
// writes a current configuration into "KELPDAY.CFG".
//
// Command line: two arguments, in either order, recognised by their second
// character: `s` (the data directory, the rest of the argument) and `l` (the
// log switch, Y or y for on).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kelpday {

extern const char* const kConvertBanner;
extern const char* const kConvertUsage;

struct ConvertArgs {
  bool ok = false;        // false: print the usage text and touch no file
  std::string data_path;  // normalised, fits ConfigRecord::data_path
  std::uint16_t log_on = 0;
};

// argv[1] .. argv[argc - 1]. Not ok unless there are exactly two arguments,
// one of them -s and one -l, and the data path fits its field.
ConvertArgs parse_convert_args(int argc, const char* const* argv);

// The whole run in the current directory, its output on `out`. Returns 0
// after a conversion; the usage text ends through error_exit(0), a file
// error through error_exit(2).
int run_convert(int argc, const char* const* argv, std::FILE* out);

}  // namespace kelpday
