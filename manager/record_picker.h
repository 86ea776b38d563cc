// The record picker: a pick list of every record of the data file, one line
// per record ("%3.3d  File: " and its display name, deleted records under the
// name "deleted"), with which Edit and Delete choose a record.
//
//   record_picker();
//   if (picked_index >= 0) record_read(picked_index);
//
// The list is taken from the file each time; the incomplete tail of a file
// whose length is not a multiple of 34 is not listed. The highlight starts
// on the second line (on the only one when there is one record).
//
// Lines are made only as the list shows them, from records read a block at
// a time, so the picker opens at once on a file of any length and holds no
// more than a screen's worth of it. Opening reads the names once, in large
// chunks and keeping none, to fit the window to the longest line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelpday {

// The index of the record chosen, or -1 when nothing was (Esc, no records).
extern std::int64_t picked_index;

// What the picker says when the data file's records cannot be read.
inline constexpr const char* kDataReadFailed = "Error reading KELPDAY.DAT";

// Shows the picker and leaves its outcome in picked_index. Shows nothing
// when the data file has no whole record, and kDataReadFailed (nothing
// picked) when its records cannot be read. current_record holds the last
// record of the file afterwards, as after a pick that read every record.
void record_picker();

// Every line of the picker at once, read from the data file (the picker
// itself never holds them all); current_record holds the last record.
std::vector<std::string> record_picker_lines();

}  // namespace kelpday
