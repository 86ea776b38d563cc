#include "cli/run.h"

#include <algorithm>
#include <iostream>
#include <span>
#include <sstream>
#include <utility>

#include "cli/exit_status.h"
#include "cli/failure_digest.h"
#include "cli/history.h"
#include "cli/journal_stream.h"
#include "cli/mode_support.h"
#include "cli/run_progress.h"
#include "cli/run_report.h"
#include "cli/text_spool.h"
#include "commit/group_disk_files.h"
#include "commit/run_state.h"
#include "commit/schedule_file.h"
#include "common/config.h"
#include "common/error.h"
#include "common/program_frame.h"
#include "common/record.h"
#include "platform/stop_signals.h"
#include "run/catch_up.h"
#include "run/run_sequence.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

constexpr const char* kProgramName = "KELPDAY 2.20";

// "Catching up 3 missed days: 2027-12-22 to 2027-12-24."
void tell_catching_up(const CatchUpSpan& span, const CivilDate& today, std::ostream& out) {
  out << "Catching up " << span.days << (span.days == 1 ? " missed day: " : " missed days: ")
      << iso_date(span.first) << " to " << iso_date(add_days(today, -1)) << ".\n";
}

constexpr std::int16_t kHighestCode = 3;

// What --run shows: warnings on standard error as they come, the failing
// records gathered and told once the run is over (failure_digest.h), the
// steps when verbose, progress on a terminal. The days a catch-up made are
// told as a run tells its records (each step after the day's date), their
// steps kept as text (on the disk) and their failures held until they
// stand.
class CommandLineRun : public RunFrontEnd {
 public:
  CommandLineRun(const Options& options, const CivilDate& today, std::ostream& out,
                 std::ostream& err)
      : options_(options),
        today_(today),
        out_(out),
        err_(err),
        failures_(iso_date(today)),
        report_(out, failures_, options.verbose),
        days_(days_out_.stream(), failures_, options.verbose, true) {
    report_.set_day(iso_date(today), false);
  }

  std::optional<RunSettings> settings() override {
    if (!read_configuration(err_)) return std::nullopt;
    error_init(kProgramName, kLogFileName, nullptr, nullptr, 1, kHighestCode, kKelpdayMessages);
    // The hooks speak to streams of this run only: gone on every way out.
    hooks_.emplace(ErrorHooks{[this] {
                                kelpday::data_file.close();
                                // The run's last line comes after the log's.
                                if (last_line_.empty()) return;
                                set_next_line_priority(err_, kPriorityNotice);
                                err_ << std::exchange(last_line_, {});
                              },
                              [this](const std::string& line) { err_ << line << "\n"; },
                              // A log that cannot take the line (root's after a
                              // run as root, a link refused) is said, once.
                              [this](const std::string& reason) {
                                if (std::exchange(log_failure_told_, true)) return;
                                err_ << "kelpday: cannot write the log: " << printable(reason)
                                     << "\n";
                              }});
    // The sysop's "Log File On" answer: 0 keeps this program out of the log.
    error_set_log_switch(config.log_on != 0 ? 1 : 0);
    return run_settings(config);
  }
  void refused(const ScheduleLock& lock) override {
    err_ << "kelpday: " << lock.report(options_.wait_seconds) << "\n";
  }
  void refused(const DirectoryLocks& locks) override {
    err_ << "kelpday: " << printable(locks.report(options_.wait_seconds)) << "\n";
  }
  RunDataFile data_file() override {
    const DataFileState data = open_data_file("rb+", err_);
    if (data == DataFileState::failed) return {nullptr, true};
    if (data == DataFileState::missing) {
      if (options_.verbose) out_ << "No " << kDataFileName << ": no records to run.\n";
      return {};
    }
    return {&kelpday::data_file, false};
  }

  void warning(const std::string& sentence) override {
    err_ << "kelpday: warning: " << printable(sentence) << "\n";
  }
  void catching_up(const CatchUpSpan& span) override {
    if (options_.verbose) tell_catching_up(span, today_, out_);
  }
  void caught_up_day(const RunPlan& plan, const RunOutcome& outcome) override {
    days_.set_day(iso_date(plan.date), true);
    days_.replay(plan, outcome);
  }
  void caught_up_discarded() override {
    days_out_.drop();
    failures_.drop();
  }
  void caught_up_told() override {
    days_out_.tell(out_);
    failures_.keep();
  }

  StagedFileActions& files(StagedFileActions& disk, std::size_t records) override {
    // Progress only where a person watches: the program's own standard error.
    progress_.emplace(disk, err_, &err_ == &std::cerr && stderr_is_terminal(), records);
    return *progress_;
  }
  RunObserver* records() override { return progress_->before(&report_); }
  void planned(std::size_t count) override { progress_->planned(count); }
  void part_done(const RunPlan&, const RunOutcome& outcome) override {
    progress_->finish();
    for (const std::string& w : outcome.warnings) warning(w);
  }
  void history_warning(const std::string& message) override {
    err_ << "kelpday: warning: " << printable(message) << "\n";
  }

  // The records that failed, a few lines for each cause, once the run is
  // over (failure_digest.h).
  void tell_failures() { failures_.tell(err_); }
  bool any_failed() const { return failures_.records_failed() > 0; }
  // The totals line, at the journal's notice priority when records failed,
  // else at info (told only in the journal: cron mails nothing for a run
  // that went well).
  void tell_totals() {
    if (!any_failed() && !writes_to_journal(err_)) return;
    set_next_line_priority(err_, any_failed() ? kPriorityNotice : kPriorityInfo);
    err_ << failures_.totals_line() << "\n";
  }
  // Ends the run through error_exit, the totals line after the log's line.
  [[noreturn]] void fail_with_totals() {
    last_line_ = failures_.totals_line() + "\n";
    error_exit(kExitFileError);
  }

 private:
  const Options& options_;
  CivilDate today_;
  std::ostream& out_;
  std::ostream& err_;
  FailureDigest failures_;
  RunReport report_;
  // What the days tell waits in a temporary file until they stand.
  TextSpool days_out_;
  RunReport days_;
  std::optional<RunProgress> progress_;
  std::optional<ErrorHooksScope> hooks_;
  bool log_failure_told_ = false;  // a log that cannot be written is said once
  std::string last_line_;          // told after error_exit's line
};

}  // namespace

CatchUpSpan missed_days(const RunStateRead& state, const CivilDate& today, std::ostream& out,
                        std::ostream& err, bool verbose) {
  const CatchUpSpan span = catch_up_span(state.date, today);
  for (const std::string& w : catch_up_warnings(state, span, today)) {
    err << "kelpday: warning: " << printable(w) << "\n";
  }
  if (verbose && span.days > 0) tell_catching_up(span, today, out);
  return span;
}

CatchUpSpan missed_days(const CivilDate& today, std::ostream& out, std::ostream& err,
                        bool verbose) {
  return missed_days(read_run_state(), today, out, err, verbose);
}

int run_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err) {
  RunRequest request;
  request.today = clock.today();
  request.catch_up = options.catch_up;
  request.wait = std::chrono::seconds(options.wait_seconds);
  request.program = "run";
  request.close_data_file = true;
  CommandLineRun front_end(options, request.today, out, err);
  // SIGTERM, SIGHUP and SIGINT stop the run at the end of its group commit.
  const StopSignals stop_signals;
  const RunEnd end = run_schedule(request, front_end);
  const int stopped_by = end.stop == RunStop::signal ? end.signal : stop_requested();
  // What failed comes first, whatever ends the run.
  front_end.tell_failures();
  const auto totals_if_failed = [&front_end] {
    if (front_end.any_failed()) front_end.tell_totals();
  };
  switch (end.stop) {
    case RunStop::schedule_busy:
    case RunStop::directories_busy:
      return kExitBusy;
    case RunStop::schedule_lock:
    case RunStop::directories_lock:
    case RunStop::settings:
      return kExitFileError;
    case RunStop::root_directory:
      err << "kelpday: " << kConfigFileName << ": " << end.root.field << " \""
          << printable(end.root.path)
          << "\" is the root directory; no file is touched (set the directory with Config)\n";
      error_exit(kExitFileError);
    case RunStop::directory_unusable:
      // One line, and nothing changed: not even the log.
      err << "kelpday: " << kConfigFileName << ": " << end.root.field << " \""
          << printable(end.root.path) << "\" cannot be used: " << printable(end.reason)
          << "; no file is touched\n";
      return kExitFileError;
    case RunStop::no_data_file:
    case RunStop::records_not_written:
      if (front_end.any_failed()) front_end.fail_with_totals();
      error_exit(kExitFileError);
    case RunStop::data_file:
      totals_if_failed();
      err << "kelpday: " << end.what << ": " << printable(end.reason) << "\n";
      error_exit(kExitFileError, end.reason);
    case RunStop::no_descriptors:
      totals_if_failed();
      err << "kelpday: cannot run the schedule: " << printable(end.reason) << "\n";
      error_exit(kExitFileError, end.reason);
    case RunStop::signal:
    case RunStop::none:
      break;
  }
  if (!end.not_recorded.empty()) {
    err << "kelpday: cannot record the run: " << printable(end.not_recorded) << "\n";
  }
  if (stopped_by != 0) {
    totals_if_failed();
    err << "kelpday: stopped by " << signal_name(stopped_by) << "\n";
    return stop_status(stopped_by);
  }
  if (end.failures > 0 || front_end.any_failed()) front_end.fail_with_totals();
  if (!end.not_recorded.empty()) error_exit(kExitFileError);
  front_end.tell_totals();
  return 0;
}

}  // namespace kelpday
