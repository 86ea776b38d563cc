// KDYPACK: rewrites the schedule data file "KELPDAY.DAT" without its deleted
// records (kind 0).
//
// The kept records go, byte for byte and in their order, into "KDYTEMP.220",
// which is flushed to disk and renamed over the data file: at every moment
// the directory holds a complete KELPDAY.DAT, the old one or the new one.
// KDYTEMP.220 is made afresh (a stale one, or a link planted under its name,
// is removed as a name first) with the data file's owner, group and mode.
// Only a regular KELPDAY.DAT is packed: a FIFO or device is refused, never
// waited on. A KELPDAY.DAT that is a symbolic link stays one: KDYTEMP.220 is
// made beside the file it names and renamed over that file.
#pragma once

#include <cstdio>

#include "common/record.h"

namespace kelpday {

constexpr const char* kPackTempFileName = "KDYTEMP.220";
constexpr const char* kPackBanner = "KDYPACK - Packs KELPDAY Data File.\n";
// Exit status when the packed file cannot take the data file's name.
constexpr int kPackRenameFailed = 255;

// Deleted records are dropped; any other kind, also unknown ones, is kept.
inline bool pack_keeps(const ScheduleRecord& r) { return r.kind != 0; }

// The whole run in the current directory, the banner printed on `out` (none
// when it is nullptr) and, once packed, how many deleted records it removed
// ("Removed 2 deleted records; 5 kept."), what went wrong on `err`
// ("kdypack: ...: NAME: reason").
// Returns 0 when the data file was replaced; 1, touching nothing and logging
// nothing, when there is no data file; kPackRenameFailed when the rename
// failed (KDYTEMP.220 then holds the packed records). Any other file error
// ends the run through error_exit(1): the log line, the data file as it was
// and no KDYTEMP.220.
int run_pack(std::FILE* out, std::FILE* err = stderr);

}  // namespace kelpday
