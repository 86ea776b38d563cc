#include "cli/mode_support.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "cli/exit_status.h"
#include "commit/schedule_file.h"
#include "common/config.h"
#include "common/record.h"
#include "common/tool_options.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "run/root_directory.h"

namespace kelpday {

std::string two_digits(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02u", v);
  return buf;
}

int enter_system_directory(const std::vector<std::string>& directories, bool verbose,
                           std::ostream& err) {
  if (!enter_directories(directories, "kelpday", err)) return kExitFileError;
  return act_as_owner("kelpday", verbose, err);
}

int lock_schedule(ScheduleLock& lock, int wait_seconds, std::ostream& err) {
  return take_schedule_lock(lock, "kelpday", wait_seconds, kExitFileError, err);
}

namespace {

// The directory a mode works in, for the message that refuses it.
std::string current_directory() {
  std::vector<char> buf(PATH_MAX);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return printable(buf.data());
}

}  // namespace

bool schedule_directory_found(std::ostream& err) {
  // Only a name that is not there is no schedule: any other reason (an
  // ambiguous name, a directory that cannot be read) is told by the read.
  const ResolvedPath config_path = resolve_dos_path(kConfigFileName);
  const bool missing = config_path.ok ? !config_path.exists : config_path.err == ENOENT;
  if (!missing) return true;
  err << "kelpday: " << current_directory() << " holds no " << kConfigFileName
      << ": not a schedule's directory; nothing was changed\n";
  return false;
}

bool read_configuration(std::ostream& err) {
  const IoResult<> read = config_read();
  if (read) return true;
  err << "kelpday: cannot read the configuration: " << printable(read.failure().message())
      << "\nkelpday: the manager (kelpday without arguments) makes a first configuration,"
         " kdycvt one from the previous release\n";
  return false;
}

DataFileState open_data_file(const char* mode, std::ostream& err) {
  // The open resolves the name; its failure keeps the reason.
  // Written in place by the run: see data_file_open_update.
  if (data_file.open(kDataFileName, mode, File::Links::own)) return DataFileState::open;
  if (data_file.error() == ENOENT) return DataFileState::missing;
  err << "kelpday: cannot open the schedule: " << printable(data_file.failure().message()) << "\n";
  return DataFileState::failed;
}

std::optional<std::vector<ScheduleRecord>> read_schedule_records(std::ostream& err) {
  const DataFileState data = open_data_file("rb", err);
  if (data == DataFileState::failed) return std::nullopt;
  if (data == DataFileState::missing) return std::vector<ScheduleRecord>{};
  ScheduleRead read = read_schedule(data_file);
  // Closed before the result is looked at, so data_file is closed on failure too.
  data_file.close();
  if (!read.ok) {
    err << "kelpday: cannot read the schedule: " << printable(read.reason) << "\n";
    return std::nullopt;
  }
  // A member of a local is not moved by a plain return; without the move the whole vector would be
  // copied.
  return std::move(read.records);
}

bool directories_usable(const RunSettings& settings, std::ostream& err) {
  const RootDirectory root = root_directory(settings);
  // A null field means that no configured directory is the root.
  if (root.field == nullptr) return true;
  err << "kelpday: " << kConfigFileName << ": " << root.field << " \"" << printable(root.path)
      << "\" is the root directory; no file is touched (set the directory with Config)\n";
  return false;
}

}  // namespace kelpday
