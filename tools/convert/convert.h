// KDYCVT: converts the schedule of the previous release (KELPDAY.CFG as
// 70-byte legacy records, see legacy_record.h) into "KELPDAY.DAT" and then
// writes a current configuration into "KELPDAY.CFG".
//
// Both are written through a temporary file and a rename. A KELPDAY.DAT that
// already holds records (a schedule converted before, whose KELPDAY.CFG is no
// legacy file any more) is not replaced unless forced; a replaced non-empty
// KELPDAY.DAT is kept as KELPDAY.BAK. A legacy record whose display or source
// name could not name a file (see common/base_name.h) is reported, not
// converted.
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
  bool force = false;  // replace a KELPDAY.DAT that holds records
};

// Exit statuses besides 0 (converted) and 2 (File I/O Error).
constexpr int kConvertRefused = 1;     // KELPDAY.DAT holds records: nothing done
constexpr int kConvertIncomplete = 3;  // converted, but records were left out

// argv[1] .. argv[argc - 1]. Not ok unless there are exactly two arguments,
// one of them -s and one -l, and the data path fits its field.
ConvertArgs parse_convert_args(int argc, const char* const* argv);

// The whole run in the current directory, its output on `out`, refusals and
// records left out on `err`. Returns 0 after a conversion,
// kConvertIncomplete after one that left records out, kConvertRefused when
// KELPDAY.DAT holds records and `args.force` is not set; the usage text (for
// !args.ok) ends through error_exit(0), a file error through error_exit(2).
int run_convert(const ConvertArgs& args, std::FILE* out, std::FILE* err = stderr);

}  // namespace kelpday
