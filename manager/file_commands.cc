#include "manager/file_commands.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/config.h"
#include "common/error.h"
#include "common/history_cursor.h"
#include "common/record.h"
#include "kit/error_popup.h"
#include "kit/input.h"
#include "kit/message_window.h"
#include "kit/screen_save.h"
#include "kit/terminal.h"
#include "kit/window.h"
#include "manager/history_rows.h"
#include "manager/pager.h"
#include "manager/schedule_change.h"
#include "manager/viewer.h"
#include "platform/child_process.h"
#include "platform/directory_lock.h"
#include "platform/dos_path.h"
#include "platform/stop_signals.h"
#include "run/run_sequence.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// The popup box holds at most 76 characters of message.
constexpr std::size_t kPopupWidth = 76;

std::string popup_text(std::string text) {
  if (text.size() > kPopupWidth) text.resize(kPopupWidth);
  return text;
}

// What Rotate shows: the " Working, Please Wait." box while the run works,
// then the outcome, kept as data; a busy schedule or directory is the
// popup's.
class RotateFrontEnd : public RunFrontEnd {
 public:
  explicit RotateFrontEnd(RotateOutcome& out) : out_(out) {}
  ~RotateFrontEnd() override {
    if (working_) kit::window_close();
  }

  std::optional<RunSettings> settings() override { return run_settings(config); }
  void refused(const ScheduleLock& lock) override {
    std::string text = lock.message();
    if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
    kit::error_popup(popup_text(text));
  }
  void refused(const DirectoryLocks& directories) override {
    out_.refused =
        popup_text(directories.failure().name.empty()
                       ? "Busy: another schedule is changing " + directories.busy_directory()
                       : "Cannot lock " + directories.failure().message());
  }
  void started() override {
    if (kit::window_open(9, 27, 11, 51, 2, 0x74, 0x71) == 0) error_exit(3);
    working_ = true;
    kit::window_shadow();
    kit::window_puts(" Working, Please Wait.");
    kit::refresh();
  }
  // Under the lock data_file is made to be the KELPDAY.DAT on disk; without
  // it the manager cannot go on.
  RunDataFile data_file() override {
    if (!data_file_current()) error_exit(2, kelpday::data_file.failure());
    return {&kelpday::data_file, false};
  }

  void warning(const std::string& sentence) override { out_.warnings.push_back(sentence); }
  void caught_up_day(const RunPlan& plan, const RunOutcome& outcome) override {
    for (std::size_t i = 0; i < outcome.records.size() && i < plan.due.size(); ++i) {
      if (outcome.records[i].failed) {
        days_.push_back({plan.date, failure_of(plan.due[i], outcome.records[i])});
      }
    }
  }
  void caught_up_discarded() override { days_.clear(); }
  void caught_up_told() override {
    for (CaughtUpFailure& f : days_) out_.caught_up_failures.push_back(std::move(f));
    days_.clear();
  }
  void part_done(const RunPlan& part, const RunOutcome& outcome) override {
    add_run_summary(out_.summary, part, outcome);
  }
  void history_warning(const std::string& message) override { kit::error_popup(message); }

 private:
  RotateOutcome& out_;
  std::vector<CaughtUpFailure> days_;
  bool working_ = false;
};

}  // namespace

RotateOutcome rotate_schedule(const Clock& clock) {
  RotateOutcome out;
  RunRequest request;
  request.today = clock.today();
  request.wait = kManagerLockWait;
  request.program = "manager";
  RunEnd end;
  {
    RotateFrontEnd front_end(out);
    // SIGTERM and SIGHUP stop the run at the end of its group commit (SIGINT
    // stays the screen's Ctrl-Break); a second one ends as before.
    const StopSignals stop_signals({SIGTERM, SIGHUP});
    end = run_schedule(request, front_end);
  }
  if (const int sig = end.stop == RunStop::signal ? end.signal : stop_requested()) {
    // The end of the program, the terminal given back first.
    kit::terminal_end();
    std::fprintf(stderr, "kelpday: stopped by %s\n", signal_name(sig).c_str());
    (void)std::fflush(nullptr);
    std::exit(stop_status(sig));
  }
  switch (end.stop) {
    case RunStop::signal:
    case RunStop::none:
      break;
    case RunStop::root_directory:
      out.refused = std::string(kConfigFileName) + ": " + end.root.field + " is the root directory";
      return out;
    case RunStop::directory_unusable:
      out.refused = popup_text("Cannot use " + std::string(end.root.field) + " " + end.root.path +
                               ": " + end.reason);
      return out;
    case RunStop::no_descriptors:
      out.refused = popup_text("Cannot run: " + end.reason);
      return out;
    case RunStop::schedule_busy:
    case RunStop::schedule_lock:
    case RunStop::settings:
    case RunStop::directories_busy:
    case RunStop::directories_lock:
      return out;
    case RunStop::no_data_file:
    case RunStop::data_file:
    case RunStop::records_not_written:
      // Records that did not reach KELPDAY.DAT leave the schedule unusable.
      error_exit(2, end.reason);
  }
  out.ran = true;
  out.not_recorded = end.not_recorded;
  // One line for the run, as --run logs it.
  if (end.failures > 0 || !out.not_recorded.empty()) {
    if (!log_write(error_line(2))) out.log_failure = error_state().log_failure;
  }
  return out;
}

// "003 NEWS  KDAT\NEWS.BBS: reason"
std::string failure_line(const RunFailure& f) {
  char number[24];
  std::snprintf(number, sizeof number, "%3.3llu", static_cast<unsigned long long>(f.index));
  return std::string(number) + " " + f.name + "  " + (f.file.empty() ? "" : f.file + ": ") +
         f.reason;
}

std::vector<std::string> rotate_outcome_lines(const RotateOutcome& outcome) {
  const RunSummary& s = outcome.summary;
  const auto records = [](std::size_t n) {
    return std::to_string(n) + (n == 1 ? " record" : " records");
  };
  std::vector<std::string> lines;
  if (s.due == 0) {
    lines.push_back("Nothing was due: no record carried out");
  } else if (s.failures.empty()) {
    lines.push_back(records(s.carried_out) + " carried out");
  } else {
    lines.push_back(records(s.carried_out) + " carried out, " + std::to_string(s.failures.size()) +
                    " failed:");
  }
  for (const RunFailure& f : s.failures) lines.push_back(failure_line(f));
  if (!outcome.caught_up_failures.empty()) lines.push_back("Failed on the days made up:");
  for (const CaughtUpFailure& f : outcome.caught_up_failures) {
    lines.push_back(iso_date(f.day) + ": " + failure_line(f.failure));
  }
  for (const std::string& w : s.warnings) {
    lines.push_back("Written on the second try: " + w);
  }
  for (const std::string& w : outcome.warnings) lines.push_back("Warning: " + w);
  if (!outcome.not_recorded.empty()) {
    lines.push_back("The date of the run was not kept: " + outcome.not_recorded);
  }
  if (!outcome.log_failure.empty()) lines.push_back("Not logged: " + outcome.log_failure);
  return lines;
}

void rotate_command(const Clock& clock) {
  const RotateOutcome outcome = rotate_schedule(clock);
  if (!outcome.refused.empty()) {
    kit::error_popup(outcome.refused);
  } else if (outcome.ran) {
    kit::show_message("[ Rotate ]", rotate_outcome_lines(outcome));
  }
}

// The packer's path is passed as $0 and quoted, so spaces in it do no harm, and exec makes the
// exit status the packer's own. If the program is not located, the bare name goes to the shell,
// whose status 127 then leads to the "not installed?" message. getenv gives null when PATH is
// unset, hence the empty string.
std::vector<std::string> packer_command() {
  const char* path_env = std::getenv("PATH");
  std::string packer = locate_program("kdypack", self_directory(), path_env ? path_env : "");
  if (packer.empty()) packer = "kdypack";
  return {"/bin/sh", "-c", "exec \"$0\"", packer};
}

// 126 and 127 come from the shell of packer_command: found but not executable, and not found.
std::string pack_failure_text(int status) {
  switch (status) {
    case 75:
      return "Schedule busy: KDYPACK packed nothing, try again";
    case 126:
    case 127:
      return "KDYPACK could not be run (not installed?)";
    case 255:
      return "KDYPACK could not replace KELPDAY.DAT";
    default:
      return "KDYPACK failed (exit status " + std::to_string(status) + "), see the log";
  }
}

void pack_command(const std::vector<std::string>& command) {
  std::unique_ptr<kit::SavedScreen> saved = kit::screen_save();
  if (!saved) error_exit(1);
  kit::screen_clear(0x00);
  kit::refresh();
  const std::uint64_t records_before = record_count();
  data_file.close();
  ChildRun run;
  {
    kit::TerminalSuspended handed_over;
    run = run_child(command);
  }
  kit::screen_restore(std::move(saved));
  if (!data_file_open_update()) error_exit(2, data_file.failure());
  if (!run.started) {
    kit::error_popup("Unable to Shell to DOS");
  } else if (run.status != 0) {
    kit::error_popup(pack_failure_text(run.status));
  } else {
    kit::show_message("[ Pack ]", {pack_done_text(records_before, record_count())});
  }
}

std::string pack_done_text(std::uint64_t records_before, std::uint64_t records_after) {
  // The counts are unsigned, so a file that grew would wrap to a huge number without this test.
  // From 7 records to 6, the text is "Packed: 1 deleted record removed".
  const std::uint64_t removed = records_before > records_after ? records_before - records_after : 0;
  if (removed == 0) return "Packed: no deleted records to remove";
  return "Packed: " + std::to_string(removed) +
         (removed == 1 ? " deleted record removed" : " deleted records removed");
}

void view_log_command() {
  // A log that is there but cannot be read is the viewer's to say.
  if (const ResolvedPath log = resolve_dos_path(kLogFileName); log.ok && !log.exists) {
    kit::show_message("[ KELPDAY Log File ]", {"No log yet"});
    return;
  }
  view_file("KELPDAY.LOG", "[ KELPDAY Log File ]", 2, 0, 22, 79, 1, 0x1e, 0x1b, 0x70);
}

void view_history_command() {
  // View log's window: rows 2-22, the whole width, a double border.
  constexpr int kTop = 2, kLeft = 0, kBottom = 22, kRight = 79;
  constexpr std::uint8_t kBorderAttr = 0x1e, kTextAttr = 0x1b;
  HistoryCursor cursor;
  const bool opened = cursor.open();
  HistoryRows rows(cursor, kRight - kLeft - 1);
  if (!opened || !rows.first()) {
    kit::show_message(kHistoryTitle, {!cursor.problem().empty() ? "Cannot read " + cursor.problem()
                                      : cursor.present()        ? "The history has no entries yet"
                                                                : "No history yet"});
    return;
  }
  if (kit::window_open(kTop, kLeft, kBottom, kRight, 1, kBorderAttr, kTextAttr) == 0) return;
  kit::window_title(kHistoryTitle, kBorderAttr);
  page_rows(rows, kTextAttr);
  kit::window_close();
  // A read that failed while paging ended the rows there.
  if (!cursor.problem().empty()) kit::error_popup(popup_text("Cannot read " + cursor.problem()));
}

}  // namespace kelpday
