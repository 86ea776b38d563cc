// Runs of one day after another on records kept in memory: each day is
// planned from the records as the day before left them, carried out through
// the given FileActions, and its rotated records written back into memory,
// as daily runs would find and leave them.
#pragma once

#include <functional>
#include <vector>

#include "engine/executor.h"
#include "engine/planner.h"

namespace kelpday {

using DayDone = std::function<void(const RunPlan& plan, const RunOutcome& outcome)>;

void run_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
              const CivilDate& first, long days, FileActions& files, const DayDone& done);

}  // namespace kelpday
