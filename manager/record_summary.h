// The record summary: the few text lines that describe one schedule record.
// The record panel of Edit, the View window and the printer all show the
// same lines; a line feed ends each line and "\n\n" leaves an empty one.
//
//   SF File: WELCOME KDY File: WELC
//   BWonly: Yes.
//   Rotating File
//
//   Contains 3 files
//   Activates Every 2 Days
//
// Also the lines of the record picker: "%3.3d  File: " and the display name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/record.h"

namespace kelpday {

// All summary lines of a record. Kinds other than 1 to 4 (0 is a deleted
// record) get the first two lines only.
std::string record_summary(const ScheduleRecord& r);

// The record picker's line for the record at an index.
std::string picker_line(std::uint64_t index, const ScheduleRecord& r);
// The length of that line for a display name of the given length, without
// making it (the picker sizes its window by the longest line of a file).
std::size_t picker_line_length(std::uint64_t index, std::size_t name_length);
// The first byte of that line, which its index alone decides (the first of
// at least three digits), for the picker's first-letter search.
char picker_line_initial(std::uint64_t index);

}  // namespace kelpday
