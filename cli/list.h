// kelpday --list: the schedule as a table, one line of at most 80 columns
// for every record of KELPDAY.DAT, numbered from 0 as the record picker
// numbers them.
//
//   REC  KIND    DISPLAY   SOURCE    WHEN                                 NEXT COUNT
//   000  rotate  WELCOME   WELC      every 7 days, last 2027-03-10           2     5
//   001  copy    XMAS      XMASNEW   on 25 Dec
//   002  deleted deleted   OLD
//
// The last rotation of an every-N-days record shows as the date its stamp
// stands for today, "DOS" after a stamp of the DOS programs' form
// ("every 7 days, last 2026-12-20 DOS"). NEXT and COUNT are a rotation's
// next_index and file_count. A kind without
// a name shows as its number; names show bytes outside printable ASCII as '?'.
#pragma once

#include <ostream>
#include <string>

#include "common/record.h"
#include "platform/clock.h"

namespace kelpday {

// Lists KELPDAY.DAT of the current directory. Returns 0, or 2 when the file
// cannot be read (told on `err`). An incomplete last record is told on `err`.
int list_schedule(const CivilDate& today, std::ostream& out, std::ostream& err);

// When a record fires, in words: "every 7 days, last 2027-03-10",
// "Wednesdays", "each run", "on 25 Dec"; "never (...)" for a record that the
// run never carries out, empty for a deleted one.
std::string when_in_words(const ScheduleRecord& r, const CivilDate& today);

}  // namespace kelpday
