// The records that can change what a display file will hold: the cut of a
// schedule that a preview simulates in place of the whole schedule.
//
// A record's files are its display files (display directory, display name)
// and its prepared files (data directory, source name, for rotate, move and
// copy); names compare as the system's files do, by their directory and
// their base name without regard to case. A record is in the cut when it
// writes or deletes a file of the cut (its display files), or a move of it
// takes such a file away (its prepared files); the files of a record in the
// cut are then in the cut too, since whether its steps fail (and whether a
// rotation moves on to its next alternative) depends on them. It starts
// from the display file's own name and grows until nothing more joins it.
//
//   PreviewScope s = preview_scope(records, "WELCOME", same_directory);
//   // s.positions: the records to simulate, in file order
//
// The cut where the directories are one holds the cut where they are two
// (each family of two directories is one family of one), so its files
// (preview_bases) are known before the directories are: a preview reads
// only those, then cuts the wider cut down (preview_scope_within).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"

namespace kelpday {

struct PreviewScope {
  std::vector<std::uint64_t> positions;  // in the data file, ascending
  bool named = false;                    // a record (of any kind) has the display file's name
};

// `base`: the display file's base name. `one_directory`: the display and
// data directories are one directory, so a prepared file and a display file
// of one name are one file.
PreviewScope preview_scope(std::span<const ScheduleRecord> records, std::string_view base,
                           bool one_directory);

// The same as preview_scope(records, base, one_directory), from a cut
// `wider` of the same records that holds it, looking at its records alone.
PreviewScope preview_scope_within(std::span<const ScheduleRecord> records,
                                  const PreviewScope& wider, std::string_view base,
                                  bool one_directory);

// The base names of the files of the cut's records, and `base`: every name
// a preview of the cut looks up has one of them.
std::vector<std::string> preview_bases(std::span<const ScheduleRecord> records,
                                       const PreviewScope& scope, std::string_view base);

}  // namespace kelpday
