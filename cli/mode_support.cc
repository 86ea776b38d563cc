#include "cli/mode_support.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/exit_status.h"
#include "common/config.h"
#include "common/record.h"
#include "platform/dos_path.h"
#include "platform/file.h"

namespace kelpday {

std::string printable(std::string text) {
  for (char& c : text) {
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return text;
}

std::string two_digits(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02u", v);
  return buf;
}

std::string failure_or(const std::string& fallback) {
  const IoFailure& f = last_io_failure();
  return printable(f.name.empty() ? fallback : f.message());
}

bool enter_directories(const std::vector<std::string>& directories, std::ostream& err) {
  for (const std::string& dir : directories) {
    if (::chdir(dir.c_str()) != 0) {
      err << "kelpday: -C " << printable(dir) << ": " << std::strerror(errno) << "\n";
      return false;
    }
  }
  return true;
}

int lock_schedule(ScheduleLock& lock, int wait_seconds, std::ostream& err) {
  const ScheduleLock::Status status = lock.acquire(std::chrono::seconds(wait_seconds));
  if (status == ScheduleLock::Status::held) return 0;
  err << "kelpday: " << printable(lock.report(wait_seconds)) << "\n";
  return status == ScheduleLock::Status::busy ? kExitBusy : kExitFileError;
}

bool read_configuration(std::ostream& err) {
  clear_io_failure();
  if (config_read() == 0) return true;
  err << "kelpday: cannot read the configuration: "
      << failure_or(std::string(kConfigFileName) + ": shorter than " +
                    std::to_string(kConfigSize) + " bytes")
      << "\nkelpday: the manager (kelpday without arguments) makes a first configuration,"
         " kdycvt one from the previous release\n";
  return false;
}

DataFileState open_data_file(const char* mode, std::ostream& err) {
  clear_io_failure();
  const ResolvedPath where = resolve_dos_path(kDataFileName);
  if (!where.ok) {
    set_io_failure(IoFailure{kDataFileName, where.err, where.error});
  } else if (data_file.open(kDataFileName, mode)) {
    return DataFileState::open;
  } else if (data_file.error() == ENOENT || last_io_failure().err == ENOENT) {
    return DataFileState::missing;
  }
  err << "kelpday: cannot open the schedule: " << failure_or(kDataFileName) << "\n";
  return DataFileState::failed;
}

}  // namespace kelpday
