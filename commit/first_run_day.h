// The first day whose run is still to come, where --agenda, --preview and
// the manager's Preview start foreseeing: today, or tomorrow once
// KELPDAY.RUN says today's run is made (a timer's run at 00:05 has made
// it). All start there, so they agree about every day.
#pragma once

#include "commit/run_state.h"
#include "steps/calendar.h"

namespace kelpday {

CivilDate first_run_day(const RunStateRead& state, const CivilDate& today);
// From KELPDAY.RUN in the current directory.
CivilDate first_run_day(const CivilDate& today);

}  // namespace kelpday
