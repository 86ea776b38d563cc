// What this side last left in KELPDAY.DAT: a digest of each record, kept in
// the run state file KELPDAY.RUN beside the date of the last run, so that a
// catch-up can tell the records another program (the DOS KELPDAY) changed
// since from those it left as they were.
//
// The line, second in KELPDAY.RUN (after the date), ended by CR LF:
//   left YYYY-MM-DD COUNT DIGESTS
// YYYY-MM-DD is the last day a writer of this side left the records (the
// date of the last run or later: an edit or an import on a later day);
// COUNT the number of records, in decimal; DIGESTS COUNT digests of 8
// hexadecimal digits each, without blanks, record 0 first. A digest is the
// 32-bit FNV-1a hash of the record's 34 bytes.
//
// Every writer of this side keeps the line current under the schedule lock:
// a record it writes takes the digest of what it wrote, but only when the
// record was as this side left it before; one another program had changed
// keeps its old digest and so still counts as changed. A record past COUNT
// (appended by another program) has none.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "common/run_state_file.h"
#include "platform/io_failure.h"

namespace kelpday {

std::uint32_t record_digest(const ScheduleRecord& record);

struct LeftRecords {
  std::string date;  // YYYY-MM-DD
  std::vector<std::uint32_t> digests;

  // Whether record `index` is as this side left it.
  bool left_as(std::uint64_t index, const ScheduleRecord& record) const {
    return index < digests.size() && digests[index] == record_digest(record);
  }
  // A writer of this side wrote `after` at `index`, where `before` was (none
  // for a record appended).
  void wrote(std::uint64_t index, const ScheduleRecord* before, const ScheduleRecord& after);
};

// The digests of records, as a run leaves them.
LeftRecords left_records(std::string date, const std::vector<ScheduleRecord>& records);

// The line without its line end, and back; nullopt when the text is not one.
std::string format_left_line(const LeftRecords& left);
std::optional<LeftRecords> parse_left_line(std::string_view line);
// Whether a line of KELPDAY.RUN is meant as the left line (it may still be
// malformed).
bool is_left_line(std::string_view line);

// For a writer other than the run: under the schedule lock, once its change
// of KELPDAY.DAT stands, lets `change` adjust the digests and makes the
// line's date `today` (YYYY-MM-DD) when that is later; a writer that writes
// no stamp (the manager's forms have none) gives no date. Nothing is done
// when KELPDAY.RUN holds no such line (no run recorded one, or a catch-up
// cut short took it away): there is nothing to keep current. A failure
// leaves the records written counted as changed by another program, which
// only makes a catch-up leave them out.
IoResult<> keep_left_records(const std::function<void(LeftRecords&)>& change,
                             const std::string& today = {});
// The same for one record written at `index` over `before` (none: appended).
IoResult<> keep_left_record(std::uint64_t index, const ScheduleRecord* before,
                            const ScheduleRecord& after, const std::string& today = {});

}  // namespace kelpday
