// kelpday --import FILE: replaces the whole schedule with the records of a
// JSON Lines file (see record_json.h), as --export writes it or as written
// by hand. FILE "-" is standard input.
//
// Every line is checked before anything is changed; blank lines are passed
// over. A bad line is told as "FILE:LINE: reason", one line for each, and
// the import ends with exit status 65 without touching a file. Otherwise,
// under the schedule lock:
//   - the present KELPDAY.DAT, if any, is kept as KELPDAY.BAK (a second name
//     of the same file, or a copy where there are no links), replacing an
//     older backup;
//   - the new KELPDAY.DAT is written beside the old one, flushed to disk and
//     renamed over it (keeping its mode), and the directory is flushed, so
//     KELPDAY.DAT is at every moment the old schedule or the whole new one.
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace kelpday {

// Returns 0 after telling on `out` how many records it wrote; 65 for bad
// input; kExitBusy when the schedule stays busy for `wait_seconds`; 2 on a
// file error (told on `err` with the file and the reason). `in` is read for
// FILE "-".
int import_schedule(const std::string& file, int wait_seconds, std::istream& in,
                    std::ostream& out, std::ostream& err);

}  // namespace kelpday
