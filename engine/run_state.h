// The run state file "KELPDAY.RUN" in the system directory: the date that
// the last completed schedule run ran as, so that a catch-up knows which
// days were missed.
//
// Its content is one line, the date as YYYY-MM-DD, ended by CR LF, e.g.
// "2027-12-25\r\n". It is replaced through a temporary file and flushed to
// disk, so it is always the old line or the new one; its writers hold the
// schedule lock. Blanks and line ends around the date are allowed on reading.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kelpday {

constexpr const char* kRunStateFileName = "KELPDAY.RUN";

std::string format_run_state(const CivilDate& date);
// nullopt when the text is not one real date as YYYY-MM-DD.
std::optional<CivilDate> parse_run_state(std::string_view text);

struct RunStateRead {
  bool present = false;            // the file is there
  std::optional<CivilDate> date;   // when present and well formed
  std::string problem;             // present but unreadable or malformed: why
};

RunStateRead read_run_state();
// false, with reason ("NAME: reason"), when it cannot be written.
bool write_run_state(const CivilDate& date, std::string& reason);

}  // namespace kelpday
