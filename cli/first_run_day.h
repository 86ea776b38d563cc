// The first day whose run --agenda and --preview foresee: today, or
// tomorrow once KELPDAY.RUN says today's run is made (a timer's run at
// 00:05 has made it). Both start there, so they agree about every day.
#pragma once

#include "commit/run_state.h"
#include "steps/calendar.h"

namespace kelpday {

CivilDate first_run_day(const RunStateRead& state, const CivilDate& today);
// From KELPDAY.RUN in the current directory.
CivilDate first_run_day(const CivilDate& today);

}  // namespace kelpday
