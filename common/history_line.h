// A line of the history (KELPDAY.HIS, see history_file.h): an entry made
// into its text and read back, and the local time that dates it. Pure
// functions, no file: the writer and the reader of the file use them.
//
// Text lines ended by CR LF, fields separated by a tab:
//
//   TIME PROGRAM DAY change RECORD NAME ACTION FROM TO RESULT REASON
//   TIME PROGRAM DAY total RECORDS CHANGED FAILED RESULT REASON
//
//   TIME     local date and time, "YYYY-MM-DD HH:MM:SS"
//   PROGRAM  run, catch-up, manager, import, kdypack or kdycvt
//   DAY      the date the run counts for (a catch-up's missed day), or empty
//   RECORD   the record's position in KELPDAY.DAT, or empty
//   NAME     its display name; ACTION rotate, move, copy, delete, import,
//            pack, convert or write; FROM, TO the files, either may be empty
//   RESULT   ok, unchanged (nothing to do) or failed; REASON why, or empty
//   RECORDS, CHANGED, FAILED  whole numbers (see the man page per program)
//
// Text fields are stored printable: a backslash is doubled, and a byte
// outside 0x20-0x7E is written as \xHH, so no field holds a tab or a line
// end, and a line is bytes 0x20-0x7E and tabs before its CR LF. A stored
// field is at most kHistoryFieldMaxBytes long (a longer text is cut there),
// so no line is longer than kHistoryLineMaxBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kelpday {

// The longest stored text field; far beyond any name, path or reason.
constexpr std::size_t kHistoryFieldMaxBytes = 4096;
// The longest line with its CR LF: the time, eight text fields and three
// numbers of up to 20 digits, each after a tab, and the type.
constexpr std::size_t kHistoryLineMaxBytes =
    19 + 8 * (1 + kHistoryFieldMaxBytes) + 3 * (1 + 20) + 1 + 6 + 2;
static_assert(kHistoryLineMaxBytes <= 64 * 1024);

struct HistoryTime {
  CivilDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The host's local date and time now.
HistoryTime history_now();
// "YYYY-MM-DD HH:MM:SS".
std::string format_history_time(const HistoryTime& t);

enum class HistoryType { change, total };

struct HistoryEntry {
  HistoryTime time;
  std::string program;
  std::string day;  // YYYY-MM-DD or empty
  HistoryType type = HistoryType::change;
  std::optional<std::uint64_t> record;  // change
  std::string name;                     // change
  std::string action;                   // change
  std::string from;                     // change
  std::string to;                       // change
  std::uint64_t records = 0;            // total
  std::uint64_t changed = 0;            // total
  std::uint64_t failed = 0;             // total
  std::string result = "ok";
  std::string reason;
};

// Text as a field stores it (see above).
std::string history_field(std::string_view text);
// The line of an entry, with its CR LF. Text fields go through history_field.
std::string format_history_line(const HistoryEntry& e);
// The same appended to `out`, with the program and the time text given
// apart from the entry (a writer's own, made once a second).
void append_history_line(std::string& out, const HistoryEntry& e, std::string_view program,
                         std::string_view time);
// An entry from a line (without its line end); nullopt when the line is not
// one of the two layouts, or holds a field longer than a writer stores.
// Text fields come back as they were given.
std::optional<HistoryEntry> parse_history_line(std::string_view line);

// YYYYMMDD of a date, for comparisons.
int history_date_key(const CivilDate& d);
// The date key of a line's time, without parsing the rest; -1 when the
// line does not start with a date.
int history_line_date_key(std::string_view line);

}  // namespace kelpday
