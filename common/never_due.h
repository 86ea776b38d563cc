// Whether a schedule record can ever be due: a weekday above 6, a month
// outside 1-12 or a day that its month never has makes a record that no run
// ever carries out. The forms refuse such values; files written elsewhere
// (an import, the converted old schedule, the DOS programs) may hold them,
// and are kept as they are, with a word.
#pragma once

#include <optional>
#include <string>

#include "common/record.h"

namespace kelpday {

// Why a record of kind 1 to 4 can never be due ("month 13 never comes (1
// to 12)"); nullopt when some date makes it due, and for the kinds that
// the run passes over. 29 February comes every four years.
std::optional<std::string> never_due_reason(const ScheduleRecord& record);

}  // namespace kelpday
