// kelpday --export [FILE]: KELPDAY.DAT as JSON Lines, one object (see
// record_json.h) for every 34-byte record, in file order, deleted records
// included, on standard output or into FILE ("-" is standard output).
//
// A regular FILE (or a new one) is written beside itself and renamed into
// place, so it is either the old file or the complete export; a symbolic
// link is followed to the file it names; a FIFO or a device is written in
// place, as a shell redirection writes it (platform/output_file.h). One of
// the schedule's own files (cli/schedule_files.h) is refused and stays as it
// was. An incomplete last record of KELPDAY.DAT is not exported; standard
// error says so.
#pragma once

#include <ostream>
#include <string>

namespace kelpday {

// Returns 0, or 2 when the schedule cannot be read or the export cannot be
// written (told on `err`, with the file and the reason).
int export_schedule(const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace kelpday
