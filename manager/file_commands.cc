#include "manager/file_commands.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "engine/catch_up.h"
#include "engine/group_disk_files.h"
#include "engine/planner.h"
#include "engine/run_history.h"
#include "engine/root_directory.h"
#include "engine/run_state.h"
#include "engine/schedule_file.h"
#include "kit/error_popup.h"
#include "kit/input.h"
#include "kit/message_window.h"
#include "kit/screen_save.h"
#include "kit/terminal.h"
#include "kit/window.h"
#include "manager/schedule_change.h"
#include "manager/viewer.h"
#include "platform/child_process.h"
#include "platform/directory_lock.h"
#include "platform/dos_path.h"

namespace kelpday {
namespace {

// The popup's words for directories that another schedule holds.
std::string rotate_busy_text(const DirectoryLocks& directories) {
  std::string text = directories.failure().name.empty()
                         ? "Busy: another schedule is changing " + directories.busy_directory()
                         : "Cannot lock " + directories.failure().message();
  // The popup box holds at most 76 characters of message.
  if (text.size() > 76) text.resize(76);
  return text;
}

}  // namespace

RotateOutcome rotate_schedule(const Clock& clock) {
  RotateOutcome out;
  const ScheduleChange change;
  if (!change.ok()) return out;
  // Another schedule that shares the directories may be changing them.
  DirectoryLocks directories;
  if (directories.acquire(changed_directories(run_settings(config)), kManagerLockWait) !=
      DirectoryLocks::Status::held) {
    out.refused = rotate_busy_text(directories);
    return out;
  }
  if (kit::window_open(9, 27, 11, 51, 2, 0x74, 0x71) == 0) error_exit(3);
  kit::window_shadow();
  kit::window_puts(" Working, Please Wait.");
  kit::refresh();
  const ScheduleRead read = read_schedule(data_file);
  if (!read.ok) error_exit(2);
  const CivilDate today = clock.today();
  const RunSettings settings = run_settings(config);
  if (const RootDirectory root = root_directory(settings); root.field != nullptr) {
    kit::window_close();
    out.refused = std::string(kConfigFileName) + ": " + root.field + " is the root directory";
    return out;
  }
  remove_stale_temporaries(settings);
  // A catch-up that a crash cut short is finished first: its display files
  // may be ahead of the records.
  std::vector<ScheduleRecord> records = read.records;
  const RunStateRead state = read_run_state();
  if (state.unreadable) error_exit(2);
  if (state.pending) {
    DataFileStore caught_up(data_file);
    const CatchUpResult finished = finish_catch_up(settings, records, caught_up, state);
    bool failed = finished.stopped;
    for (const CaughtUpDay& day : finished.days) failed = failed || day.outcome.failures > 0;
    if (failed) error_exit(2);
  }
  GroupDiskFiles files;
  DataFileRecords store(data_file);
  const RunPlan plan = plan_run(settings, records, today);
  const RunOutcome outcome = execute_plan_grouped(plan, files, store);
  {
    // A history that cannot be written is told; the run stands.
    HistoryWriter history("manager", [](const std::string& m) { kit::error_popup(m); });
    add_run_history(history, plan, outcome);
  }
  // Records that did not reach KELPDAY.DAT leave the schedule unusable.
  if (outcome.stopped || !data_file.sync()) error_exit(2);
  out.ran = true;
  out.summary = summarize_run(plan, outcome);
  if (std::string reason; !write_run_state(today, reason)) out.not_recorded = reason;
  // One line for the run, as --run logs it.
  if (!out.summary.failures.empty() || !out.not_recorded.empty()) {
    if (!log_write(error_line(2))) out.log_failure = error_state().log_failure;
  }
  kit::window_close();
  return out;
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
  for (const RunFailure& f : s.failures) {
    char number[24];
    std::snprintf(number, sizeof number, "%3.3llu", static_cast<unsigned long long>(f.index));
    lines.push_back(std::string(number) + " " + f.name + "  " + (f.file.empty() ? "" : f.file + ": ") +
                    f.reason);
  }
  for (const std::string& w : s.warnings) {
    lines.push_back("Written on the second try: " + w);
  }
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

std::vector<std::string> packer_command() {
  const char* path_env = std::getenv("PATH");
  std::string packer = locate_program("kdypack", self_directory(), path_env ? path_env : "");
  if (packer.empty()) packer = "kdypack";
  return {"/bin/sh", "-c", "exec \"$0\"", packer};
}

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
  if (!data_file_open_update()) error_exit(2);
  if (!run.started) {
    kit::error_popup("Unable to Shell to DOS");
  } else if (run.status != 0) {
    kit::error_popup(pack_failure_text(run.status));
  } else {
    kit::show_message("[ Pack ]", {pack_done_text(records_before, record_count())});
  }
}

std::string pack_done_text(std::uint64_t records_before, std::uint64_t records_after) {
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

}  // namespace kelpday
