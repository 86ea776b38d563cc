#include "cli/run.h"

#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "cli/run_report.h"
#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "engine/disk_actions.h"
#include "engine/schedule_run.h"

namespace kelpday {
namespace {

constexpr const char* kProgramName = "KELPDAY 2.20";
constexpr std::int16_t kHighestCode = 3;

[[noreturn]] void data_file_failed(const char* what, std::ostream& err) {
  err << "kelpday: " << what << ": " << failure_or(kDataFileName) << "\n";
  error_exit(kExitFileError);
}

}  // namespace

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

  const DataFileState data = open_data_file("rb+", err);
  if (data == DataFileState::failed) error_exit(kExitFileError);
  if (data == DataFileState::open) {
    RunReport report(out, err, false, options.verbose);
    DiskActions actions(&report);
    if (!run_schedule(clock, actions)) error_exit(kExitFileError);
    // The walk ends at the first record it cannot read whole: that must be
    // the end of the file, not a read or seek error in the middle of it.
    if (data_file.error() != 0) data_file_failed("cannot read the schedule", err);
    // The records written back reach the disk before the run says it is done.
    if (!data_file.sync()) data_file_failed("cannot flush the schedule", err);
    if (!data_file.close()) data_file_failed("cannot close the schedule", err);
  } else if (options.verbose) {
    out << "No " << kDataFileName << ": no records to run.\n";
  }
  // The hooks speak to streams of this call only.
  error_state().cleanup_hook = nullptr;
  error_state().display_hook = nullptr;
  return 0;
}

}  // namespace kelpday
