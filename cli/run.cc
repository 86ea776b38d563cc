#include "cli/run.h"

#include <algorithm>
#include <iostream>
#include <span>

#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "cli/run_progress.h"
#include "cli/run_report.h"
#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "engine/calendar.h"
#include "engine/catch_up.h"
#include "engine/disk_files.h"
#include "engine/group_disk_files.h"
#include "engine/run_state.h"
#include "engine/schedule_file.h"

namespace kelpday {
namespace {

constexpr const char* kProgramName = "KELPDAY 2.20";
constexpr std::int16_t kHighestCode = 3;
// The records planned and committed at once: the run's memory stays that of
// this many records however long the schedule is, and each part costs one
// flush of each file system and directory more.
constexpr std::size_t kRecordsAtOnce = 2048;

[[noreturn]] void data_file_failed(const char* what, const std::string& reason, std::ostream& err) {
  err << "kelpday: " << what << ": " << printable(reason) << "\n";
  error_exit(kExitFileError);
}

// Records the date a run ran as; false (told on err) when it cannot.
bool record_run(const CivilDate& date, std::ostream& err) {
  std::string reason;
  if (write_run_state(date, reason)) return true;
  err << "kelpday: cannot record the run: " << printable(reason) << "\n";
  return false;
}

}  // namespace

CatchUpSpan missed_days(const CivilDate& today, std::ostream& out, std::ostream& err,
                        bool verbose) {
  const RunStateRead state = read_run_state();
  if (!state.problem.empty()) {
    err << "kelpday: warning: " << printable(state.problem) << "; only today's run is made\n";
  }
  const CatchUpSpan span = catch_up_span(state.date, today);
  if (span.clock_set_back) {
    err << "kelpday: warning: the last run ran as " << iso_date(*state.date)
        << ", after today (" << iso_date(today)
        << "): is the clock right? Only today's run is made\n";
  }
  if (span.left_out > 0) {
    err << "kelpday: warning: " << span.left_out << " missed days before " << iso_date(span.first)
        << " are not made up (at most " << kMaxCatchUpDays << ")\n";
  }
  if (verbose && span.days > 0) {
    out << "Catching up " << span.days << (span.days == 1 ? " missed day: " : " missed days: ")
        << iso_date(span.first) << " to " << iso_date(add_days(today, -1)) << ".\n";
  }
  return span;
}

int run_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err) {
  ScheduleLock lock;
  if (const int status = lock_schedule(lock, options.wait_seconds, err); status != 0) {
    return status;
  }
  if (!read_configuration(err)) return kExitFileError;
  error_init(kProgramName, kLogFileName, [] { data_file.close(); },
             [&err](const std::string& line) { err << line << "\n"; }, 1, kHighestCode,
             kKelpdayMessages);
  // The sysop's "Log File On" answer: 0 keeps this program out of the log.
  error_set_log_switch(config.log_on != 0 ? 1 : 0);

  const CivilDate today = clock.today();
  const RunSettings settings = run_settings(config);
  remove_stale_temporaries(settings);
  const DataFileState data = open_data_file("rb+", err);
  if (data == DataFileState::failed) error_exit(kExitFileError);
  std::vector<ScheduleRecord> records;
  if (data == DataFileState::open) {
    ScheduleRead read = read_schedule(data_file);
    if (!read.ok) data_file_failed("cannot read the schedule", read.reason, err);
    records = std::move(read.records);
  } else if (options.verbose) {
    out << "No " << kDataFileName << ": no records to run.\n";
  }

  RunReport report(out, err, options.verbose);
  bool recorded = true;
  if (options.catch_up) {
    const CatchUpSpan span = missed_days(today, out, err, options.verbose);
    if (span.days > 0 && data == DataFileState::open) {
      const CatchUpResult made_up = catch_up_on_disk(settings, records, data_file, span);
      for (const CaughtUpDay& day : made_up.days) {
        report.set_day(iso_date(day.plan.date) + ": ");
        report.replay(day.plan, day.outcome);
      }
      report.set_day({});
      if (made_up.stopped) {
        // The days carried out whole before the data file failed count.
        if (!made_up.on_model && made_up.days.size() > 1) {
          record_run(made_up.days[made_up.days.size() - 2].plan.date, err);
        }
        data_file_failed("cannot write the schedule", made_up.reason, err);
      }
      if (!data_file.sync()) {
        data_file_failed("cannot flush the schedule", failure_or(kDataFileName), err);
      }
      recorded = record_run(add_days(today, -1), err);
    }
  }

  if (data == DataFileState::open) {
    GroupDiskFiles disk;
    DataFileRecords store(data_file);
    // Progress only where a person watches: the program's own standard error.
    RunProgress files(disk, err, &err == &std::cerr && stderr_is_terminal(), records.size());
    RunObserver* observer = files.before(&report);
    bool stopped = false;
    for (std::size_t first = 0; first < records.size() && !stopped; first += kRecordsAtOnce) {
      const std::size_t count = std::min(kRecordsAtOnce, records.size() - first);
      RunPlan part = plan_run(settings, std::span(records).subspan(first, count), today);
      for (RecordPlan& p : part.due) p.index += first;
      files.planned(count);
      const RunOutcome outcome = execute_plan_grouped(part, files, store, observer);
      files.finish();
      for (const std::string& warning : outcome.warnings) {
        err << "kelpday: warning: " << printable(warning) << "\n";
      }
      stopped = outcome.stopped;
    }
    if (stopped) error_exit(kExitFileError);
    // The records written back reach the disk before the run says it is done.
    if (!data_file.sync()) {
      data_file_failed("cannot flush the schedule", failure_or(kDataFileName), err);
    }
    if (!data_file.close()) {
      data_file_failed("cannot close the schedule", failure_or(kDataFileName), err);
    }
  }
  recorded = record_run(today, err) && recorded;
  if (report.failures() > 0 || !recorded) error_exit(kExitFileError);
  // The hooks speak to streams of this call only.
  error_state().cleanup_hook = nullptr;
  error_state().display_hook = nullptr;
  return 0;
}

}  // namespace kelpday
