#include "cli/dry_run.h"

#include <span>
#include <vector>

#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "cli/run.h"
#include "cli/run_report.h"
#include "commit/disk_probe.h"
#include "commit/schedule_file.h"
#include "common/config.h"
#include "common/record.h"
#include "engine/day_runs.h"
#include "engine/planner.h"
#include "engine/simulated_files.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// Shows the running day number, as in 'Saturday 2027-12-25 (day 13872)', not the DOS stamp, which
// is 395 for that day.
std::string day_title(const CivilDate& date) {
  return std::string(weekday_name(date.weekday)) + " " + iso_date(date) + " (day " +
         std::to_string(day_stamp(date)) + ")";
}

// Tells a run on the model record by record: every record of the schedule
// (or only the due ones), and the steps of each due one.
class DryRunReport : public RunObserver {
 public:
  // The records are only viewed, not owned: they must outlive the report and keep their place in
  // memory.
  DryRunReport(std::ostream& out, std::span<const ScheduleRecord> records, const CivilDate& day,
               bool every_record)
      : out_(out), records_(records), day_(day), every_record_(every_record) {}

  void record(const RecordPlan& plan) override {
    tell_passed_up_to(plan.index);
    out_ << record_label(plan) << ": " << describe_record(plan.record, day_) << ": due\n";
    next_ = plan.index + 1;
    ++due_;
  }
  void step(const RecordPlan&, const Step& s) override {
    out_ << "    " << describe_step(s) << "\n";
  }
  void finished(const RecordPlan&, const RecordOutcome& outcome) override {
    if (!outcome.failed) return;
    ++failures_;
    if (outcome.steps.empty()) out_ << "    " << describe_failure(outcome) << "\n";
    out_ << "    this record would fail: the run goes on, and ends with exit status 2\n";
  }
  // The records after the last due one.
  void end() { tell_passed_up_to(records_.size()); }

  std::uint64_t due() const { return due_; }
  std::uint64_t failures() const { return failures_; }

 private:
  // Stops before end. next_ moves on even when the records are not to be told.
  void tell_passed_up_to(std::uint64_t end) {
    for (; next_ < end; ++next_) {
      if (!every_record_) continue;
      const ScheduleRecord& r = records_[next_];
      const bool passed_over = r.kind < 1 || r.kind > 4;
      out_ << "#" << next_ << " " << printable(trimmed_name(r.display_name)) << ": "
           << describe_record(r, day_) << ": " << (passed_over ? "passed over" : "not due") << "\n";
    }
  }

  std::ostream& out_;
  std::span<const ScheduleRecord> records_;
  CivilDate day_;
  bool every_record_;
  // The first record not yet dealt with.
  std::uint64_t next_ = 0;
  std::uint64_t due_ = 0;
  std::uint64_t failures_ = 0;
};

// One day's run on the model, told to the report record by record.
void tell_day(const RunSettings& settings, std::vector<ScheduleRecord>& records,
              const CivilDate& day, SimulatedFiles& files, DryRunReport& report) {
  model_days(settings, records, day, 1, files,
             [&report](const CivilDate&, const RecordPlan& plan, const RecordOutcome& outcome) {
               tell_record(report, plan, outcome);
             });
}

}  // namespace

int dry_run_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err) {
  if (!read_configuration(err)) return kExitFileError;
  if (!directories_usable(run_settings(config), err)) return kExitFileError;
  const CivilDate today = options.date ? *options.date : clock.today();
  out << "Dry run for " << day_title(today) << ": nothing is changed.\n";

  const DataFileState data = open_data_file("rb", err);
  if (data == DataFileState::failed) return kExitFileError;
  if (data == DataFileState::missing) {
    out << "No " << kDataFileName << ": a run has no records to work on.\n";
    return 0;
  }
  ScheduleRead read = read_schedule(data_file);
  data_file.close();
  if (!read.ok) {
    err << "kelpday: cannot read the schedule: " << printable(read.reason) << "\n";
    return kExitFileError;
  }
  std::vector<ScheduleRecord> records = std::move(read.records);
  const RunSettings settings = run_settings(config);
  DiskProbe probe;
  SimulatedFiles files(probe);
  std::uint64_t failures = 0;
  if (options.catch_up) {
    const CatchUpSpan span = missed_days(today, out, err, true);
    for (long i = 0; i < span.days; ++i) {
      const CivilDate day = add_days(span.first, i);
      out << "Missed day " << day_title(day) << ":\n";
      DryRunReport report(out, records, day, false);
      tell_day(settings, records, day, files, report);
      if (report.due() == 0) out << "    nothing due\n";
      failures += report.failures();
    }
    if (span.days > 0) out << "Today, " << day_title(today) << ":\n";
  }
  DryRunReport report(out, records, today, true);
  tell_day(settings, records, today, files, report);
  report.end();
  failures += report.failures();
  out << records.size() << (records.size() == 1 ? " record, " : " records, ") << report.due()
      << " due";
  if (failures > 0) {
    out << "; " << failures << (failures == 1 ? " record" : " records")
        << " would fail (exit status 2)";
  }
  out << ".\n";
  // It ends as the run would, so that `kelpday --dry-run || alert` fires.
  return failures > 0 ? kExitFileError : 0;
}

}  // namespace kelpday
