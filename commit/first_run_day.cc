#include "commit/first_run_day.h"

namespace kelpday {

CivilDate first_run_day(const RunStateRead& state, const CivilDate& today) {
  // A date after today (a clock set back) made today's run too.
  if (state.date && day_number(*state.date) >= day_number(today)) return add_days(today, 1);
  return today;
}

CivilDate first_run_day(const CivilDate& today) { return first_run_day(read_run_state(), today); }

}  // namespace kelpday
