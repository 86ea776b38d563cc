#include "cli/dry_run.h"

#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "cli/run_report.h"
#include "common/record.h"
#include "engine/calendar.h"
#include "engine/plan_actions.h"
#include "engine/schedule_run.h"

namespace kelpday {

int dry_run_mode(const Options& options, const Clock& system_clock, std::ostream& out,
                 std::ostream& err) {
  if (!read_configuration(err)) return kExitFileError;
  const std::optional<FixedClock> fixed =
      options.date ? std::optional<FixedClock>(FixedClock(*options.date)) : std::nullopt;
  const Clock& clock = fixed ? static_cast<const Clock&>(*fixed) : system_clock;
  const CivilDate today = clock.today();
  out << "Dry run for " << weekday_name(today.weekday) << " " << today.year << "-"
      << two_digits(static_cast<unsigned>(today.month)) << "-"
      << two_digits(static_cast<unsigned>(today.day)) << " (day " << day_stamp(today)
      << "): nothing is changed.\n";

  const DataFileState data = open_data_file("rb", err);
  if (data == DataFileState::failed) return kExitFileError;
  if (data == DataFileState::missing) {
    out << "No " << kDataFileName << ": a run has no records to work on.\n";
    return 0;
  }
  RunReport report(out, err, true, options.verbose);
  PlanActions plan(&report);
  const bool complete = run_schedule(clock, plan);
  if (data_file.error() != 0) {
    err << "kelpday: cannot read the schedule: " << failure_or(kDataFileName) << "\n";
    data_file.close();
    return kExitFileError;
  }
  data_file.close();
  out << report.records() << (report.records() == 1 ? " record, " : " records, ") << report.due()
      << " due" << (complete ? "" : "; the run would end early") << ".\n";
  return 0;
}

}  // namespace kelpday
