// The text form of a schedule record: one JSON object per 34-byte record,
// for `kelpday --export` and `--import`.
//
//   {"kind":"copy","display":"XMAS","source":"XMASNEW","bbs_only":false,"month":12,"day":25}
//
// Fields:
//   kind      "deleted" 0, "rotate" 1, "move" 2, "copy" 3, "delete" 4, or a number
//   display   the display name, source the source name: the text up to the
//             NUL, trailing blanks kept; at most 8 printable ASCII characters
//             that are safe as a file name (common/base_name.h), empty where
//             the kind does not use the name
//   bbs_only  false 0, true 1, or a number
//   mode      rotation_mode: "each-run" 0, "days" 1, "weekday" 2, or a number
//   arg       rotation_arg
//   stamp     last_run_or_month of a rotation, and of every kind but the dated
//   month     last_run_or_month of move, copy and delete
//   day, count, next   day, file_count, next_index
//   stamp_form "dos" or "day-count": the form of the stamp of an every-N-days
//             rotation (engine/day_stamp.h), not written for a stamp of 0;
//             import checks it against the stamp, but "dos" on a day count
//             of the last 364 days converts it to the DOS stamp of that
//             date (the DOS programs never rotate a record that holds a day
//             count); an older day count, or one after today, the DOS form
//             cannot hold
//
// Export writes the fields that the record's kind uses: a rotation mode, arg,
// stamp, count and next; move, copy and delete month and day; a deleted
// record none; an unknown kind all of them. Any other number field is written
// too, under its own name, when it is not zero, so that nothing is lost.
//
// A name field whose bytes the text cannot rebuild is written so that it can:
//   display_tail  the bytes after the name's NUL in hex, when not all zero
//                 ("WELC" NUL "   " gives "display":"WELC","display_tail":"20202000")
//   display_hex   all 9 bytes in hex, in place of "display", for a name that
//                 is not safe text (a byte outside printable ASCII, a dot, no
//                 NUL in the field, ...); it is taken as it is
// (source_tail and source_hex likewise). So record_from_json(record_to_json(b))
// gives back b for any 34 bytes b.
//
// Import takes a missing field as zero or empty, and refuses a field it does
// not know, a field given twice, and a field of the other kinds' names
// ("month" in a rotation, "stamp" in a copy).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/record.h"
#include "platform/clock.h"

namespace kelpday {

using RecordBytes = std::array<std::uint8_t, kRecordSize>;

nlohmann::ordered_json record_to_json(const RecordBytes& bytes);
// The object on one line, as --export writes it (no line feed).
std::string record_json_line(const RecordBytes& bytes);

// A record rebuilt from its text form, or why it cannot be.
struct JsonRecord {
  RecordBytes bytes{};
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// `today`: the day a day count is converted to the DOS form on; none, it
// is not converted.
JsonRecord record_from_json(const nlohmann::ordered_json& object, const CivilDate* today = nullptr);
// Parses one line of JSON and rebuilds its record.
JsonRecord record_from_json_line(std::string_view line, const CivilDate* today = nullptr);

}  // namespace kelpday
