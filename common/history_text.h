// The text of a stored line of the history (history_line.h), made straight
// from the line without making an entry of it: one line for a sysop to read,
// the same for `kelpday --history` and the manager's History window.
//
//   2027-12-25 00:05:01 run #3 NEWS: copy KDAT\NEWS.BBS to BBS\NEWS.BBS
//   2027-12-27 00:05:01 catch-up for 2027-12-26 #4 OLD: delete BBS\OLD.CLR
//   2027-12-25 00:05:01 run: totals: 14 records, 12 changed, 1 failed
//
// with ": failed: REASON" (or ": unchanged: REASON") after a change that did
// not go through. Bytes outside 0x20-0x7E show as '?'.
//
//   std::string out;
//   if (!append_history_text(out, line)) ...;  // not in the format
#pragma once

#include <string>
#include <string_view>

namespace kelpday {

// Appends the text line (with its line end) of a stored line without its
// line end; false, with nothing appended, when the line is not in the
// format (parse_history_line gives no entry).
bool append_history_text(std::string& out, std::string_view line);

}  // namespace kelpday
