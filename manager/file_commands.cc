#include "manager/file_commands.h"

#include <cstdlib>
#include <utility>

#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "engine/catch_up.h"
#include "engine/disk_files.h"
#include "engine/group_disk_files.h"
#include "engine/planner.h"
#include "engine/run_state.h"
#include "engine/schedule_file.h"
#include "kit/error_popup.h"
#include "kit/input.h"
#include "kit/screen_save.h"
#include "kit/terminal.h"
#include "kit/window.h"
#include "manager/schedule_change.h"
#include "manager/viewer.h"
#include "platform/child_process.h"

namespace kelpday {

void rotate_command(const Clock& clock) {
  const ScheduleChange change;
  if (!change.ok()) return;
  if (kit::window_open(9, 27, 11, 51, 2, 0x74, 0x71) == 0) error_exit(3);
  kit::window_shadow();
  kit::window_puts(" Working, Please Wait.");
  kit::refresh();
  // The run stops at its first failure, through the fatal-error path.
  const ScheduleRead read = read_schedule(data_file);
  if (!read.ok) error_exit(2);
  const CivilDate today = clock.today();
  const RunSettings settings = run_settings(config);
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
  const RunOutcome outcome = execute_plan_grouped(plan_run(settings, records, today), files,
                                                  store, nullptr, {.stop_at_first_failure = true});
  std::string reason;
  if (outcome.failures > 0 || !data_file.sync() || !write_run_state(today, reason)) error_exit(2);
  kit::window_close();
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
  }
}

void view_log_command() {
  view_file("KELPDAY.LOG", "[ KELPDAY Log File ]", 2, 0, 22, 79, 1, 0x1e, 0x1b, 0x70);
}

}  // namespace kelpday
