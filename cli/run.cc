#include "cli/run.h"

#include <algorithm>
#include <iostream>
#include <span>
#include <sstream>

#include "cli/exit_status.h"
#include "cli/history.h"
#include "cli/mode_support.h"
#include "cli/run_progress.h"
#include "cli/run_report.h"
#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "engine/calendar.h"
#include "engine/catch_up.h"
#include "engine/group_disk_files.h"
#include "engine/run_history.h"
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

// The days a catch-up made up, told as a run tells its records (each line
// after the day's date), kept as text until the catch-up returns: a commit
// that fails drops them, and the days made one by one are told instead.
// Their lines of the history wait with them.
class CaughtUpDays : public CatchUpObserver {
 public:
  CaughtUpDays(bool verbose, HistoryWarning warn)
      : report_(out_, err_, verbose), history_("catch-up", std::move(warn)) {
    history_.hold(true);
  }
  void day(const RunPlan& plan, const RunOutcome& outcome) override {
    report_.set_day(iso_date(plan.date) + ": ");
    report_.replay(plan, outcome);
    add_run_history(history_, plan, outcome);
  }
  void discard() override {
    out_.str({});
    err_.str({});
    history_.discard_pending();
    since_ = report_.failures();
  }
  // Writes what was told since the last time.
  void tell(std::ostream& out, std::ostream& err) {
    out << out_.str();
    err << err_.str();
    out_.str({});
    err_.str({});
    history_.hold(false);
    history_.flush();
    history_.hold(true);
    told_ += report_.failures() - since_;
    since_ = report_.failures();
  }
  // The failing records of the days told.
  std::uint64_t failures() const { return told_; }

 private:
  std::ostringstream out_, err_;
  RunReport report_;
  std::uint64_t since_ = 0;  // the report's failures when the text was last emptied
  std::uint64_t told_ = 0;
  HistoryWriter history_;
};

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

CatchUpSpan missed_days(const RunStateRead& state, const CivilDate& today, std::ostream& out,
                        std::ostream& err, bool verbose) {
  if (!state.problem.empty()) {
    err << "kelpday: warning: " << printable(state.problem) << "; only today's run is made\n";
  }
  if (state.pending) {
    err << "kelpday: warning: a catch-up through " << iso_date(state.pending->through)
        << " was cut short; a run finishes it before its own\n";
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

CatchUpSpan missed_days(const CivilDate& today, std::ostream& out, std::ostream& err,
                        bool verbose) {
  return missed_days(read_run_state(), today, out, err, verbose);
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
  // A log that cannot take the line (root's after a run as root) is said.
  error_state().log_failure_hook = [&err](const std::string& reason) {
    err << "kelpday: cannot write the log: " << printable(reason) << "\n";
  };

  const CivilDate today = clock.today();
  const RunSettings settings = run_settings(config);
  if (!directories_usable(settings, err)) error_exit(kExitFileError);
  // Another schedule (BBS node) may share the directories: its runs and
  // Rotates wait while this run, catch-up included, changes them.
  DirectoryLocks directories;
  if (const int status = lock_directories(directories, changed_directories(settings),
                                          options.wait_seconds, err);
      status != 0) {
    return status;
  }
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
  HistoryWriter history("run", history_warning(err));
  bool recorded = true;
  // Tells the days a catch-up carried out; a data file or run state that
  // failed ends the run.
  CaughtUpDays days(options.verbose, history_warning(err));
  const auto made_up = [&](const CatchUpResult& result) {
    days.tell(out, err);
    for (const std::string& warning : result.warnings) {
      err << "kelpday: warning: " << printable(warning) << "\n";
    }
    for (const std::uint64_t index : result.left_as_they_are) {
      err << "kelpday: warning: record " << index
          << " changed since a catch-up was cut short: it is left as it is\n";
    }
    if (!result.one_by_one.empty()) {
      err << "kelpday: warning: " << printable(result.one_by_one)
          << "; the missed days were made one by one\n";
    }
    switch (result.stop) {
      case CatchUpStop::none:
        break;
      case CatchUpStop::data_file:
        data_file_failed("cannot write the schedule", result.reason, err);
      case CatchUpStop::run_state:
        data_file_failed("cannot record the run", result.reason, err);
      case CatchUpStop::removal:
        data_file_failed("cannot remove a file of the missed days", result.reason, err);
    }
  };
  // A state file that cannot be read may hold the mark of a catch-up cut
  // short, or the date missed days count from: nothing is done without it.
  const RunStateRead state_read = read_run_state();
  if (state_read.unreadable) data_file_failed("cannot read the run state", state_read.problem, err);
  RunStateRead state = state_read;
  if (data == DataFileState::open) {
    // A catch-up cut short is finished first, by every run: its display
    // files may be ahead of the records.
    if (state.pending) {
      DataFileStore store(data_file);
      const CatchUpResult finished = finish_catch_up(settings, records, store, state, &days);
      made_up(finished);
      if (finished.recorded) state.date = finished.recorded;
      state.pending.reset();
    }
  }
  if (options.catch_up) {
    const CatchUpSpan span = missed_days(state, today, out, err, options.verbose);
    if (span.days > 0 && data == DataFileState::open) {
      DataFileStore store(data_file);
      made_up(catch_up_on_disk(settings, records, store, span, &days));
    }
  }

  if (data == DataFileState::open) {
    GroupDiskFiles disk;
    DataFileRecords store(data_file);
    // Progress only where a person watches: the program's own standard error.
    RunProgress files(disk, err, &err == &std::cerr && stderr_is_terminal(), records.size());
    RunObserver* observer = files.before(&report);
    // A record without a stamp takes the form of the whole schedule, not
    // of its part.
    const StampForm schedule_form = schedule_stamp_form(records);
    RunTotals totals;
    bool stopped = false;
    for (std::size_t first = 0; first < records.size() && !stopped; first += kRecordsAtOnce) {
      const std::size_t count = std::min(kRecordsAtOnce, records.size() - first);
      RunPlan part =
          plan_run(settings, std::span(records).subspan(first, count), today, schedule_form);
      for (RecordPlan& p : part.due) p.index += first;
      files.planned(count);
      const RunOutcome outcome = execute_plan_grouped(part, files, store, observer);
      files.finish();
      add_run_changes(history, part, outcome, totals);
      for (const std::string& warning : outcome.warnings) {
        err << "kelpday: warning: " << printable(warning) << "\n";
      }
      stopped = outcome.stopped;
    }
    add_run_totals(history, today, totals);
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
  if (report.failures() > 0 || days.failures() > 0 || !recorded) error_exit(kExitFileError);
  // The hooks speak to streams of this call only.
  error_state().cleanup_hook = nullptr;
  error_state().display_hook = nullptr;
  error_state().log_failure_hook = nullptr;
  return 0;
}

}  // namespace kelpday
