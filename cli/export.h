// kelpday --export [FILE]: KELPDAY.DAT as JSON Lines, one object (see
// record_json.h) for every 34-byte record, in file order, deleted records
// included, on standard output or into FILE ("-" is standard output).
//
// FILE is written beside itself and renamed into place, so it is either the
// old file or the complete export. An incomplete last record of KELPDAY.DAT
// is not exported; standard error says so.
#pragma once

#include <ostream>
#include <string>

namespace kelpday {

// Returns 0, or 2 when the schedule cannot be read or the export cannot be
// written (told on `err`, with the file and the reason).
int export_schedule(const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace kelpday
