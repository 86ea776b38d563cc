#include "engine/day_runs.h"

#include "engine/calendar.h"

namespace kelpday {

void run_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
              const CivilDate& first, long days, FileActions& files, const DayDone& done) {
  MemoryRecords store(records);
  for (long i = 0; i < days; ++i) {
    const RunPlan plan = plan_run(settings, records, add_days(first, i));
    const RunOutcome outcome = execute_plan(plan, files, store);
    if (done) done(plan, outcome);
  }
}

}  // namespace kelpday
