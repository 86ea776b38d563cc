// KDYPACK: packs the schedule data file of the current directory, under the
// schedule lock.
//
//   kdypack [-C DIR] [-v] [-w SECONDS]  pack the schedule of DIR (wait up to
//                                       SECONDS for a busy schedule); the
//                                       banner on a terminal or with -v
//   kdypack -h | -V          help, version
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "common/program_frame.h"
#include "common/tool_options.h"
#include "common/version_text.h"
#include "common/record.h"
#include "platform/file.h"
#include "platform/file_operations.h"
#include "platform/schedule_lock.h"
#include "platform/stop_signals.h"
#include "tools/pack/pack.h"

namespace {

constexpr int kExitUsage = 64;

constexpr const char* kHelp =
    "Usage: kdypack [-C DIR] [-v] [-w SECONDS]\n"
    "Rewrites KELPDAY.DAT in the current directory without its deleted records.\n"
    "\n"
    "  -C, --directory=DIR change to DIR first, where KELPDAY.DAT is\n"
    "  -v, --verbose       print the banner also when the output is not a terminal\n"
    "  -w, --wait=SECONDS  wait up to SECONDS for a schedule that another program\n"
    "                      is changing (default 60; 0: do not wait)\n"
    "  -h, --help          show this help and exit\n"
    "  -V, --version       show the version and exit\n"
    "\n"
    "Exit status: 0 packed; 1 a file error (KELPDAY.LOG), the data file unchanged;\n"
    "2 out of memory, the data file unchanged; 255 the packed file could not\n"
    "replace the data file; 64 a usage error; 75 the schedule stayed busy.\n";

int usage_error(const std::string& message) {
  std::cerr << "kdypack: " << message << "\nTry 'kdypack --help' for more information.\n";
  return kExitUsage;
}

}  // namespace

static int pack_main(int argc, char** argv) {
  static const option kLongOptions[] = {
      {"directory", required_argument, nullptr, 'C'},
      {"wait", required_argument, nullptr, 'w'},
      {"verbose", no_argument, nullptr, 'v'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  int wait_seconds = kelpday::kDefaultLockWaitSeconds;
  std::vector<std::string> directories;
  bool verbose = false;
  ::opterr = 0;
  for (int opt; (opt = ::getopt_long(argc, argv, ":C:w:vhV", kLongOptions, nullptr)) != -1;) {
    switch (opt) {
      case 'C':
        if (*::optarg == '\0') return usage_error("option '-C' needs a directory, not ''");
        directories.emplace_back(::optarg);
        break;
      case 'w': {
        const std::optional<int> seconds = kelpday::parse_wait_seconds(::optarg);
        if (!seconds) return usage_error(std::string("invalid wait '") + ::optarg + "'");
        wait_seconds = *seconds;
        break;
      }
      case 'v':
        verbose = true;
        break;
      case 'h':
        std::cout << kHelp;
        return 0;
      case 'V':
        std::cout << kelpday::version_text("kdypack");
        return 0;
      case ':':
        return usage_error("option '" + kelpday::refused_option(argv, ':') +
                           "' needs an argument");
      default:
        return usage_error("unknown option '" + kelpday::refused_option(argv, '?') + "'");
    }
  }
  if (::optind < argc) return usage_error(std::string("unexpected argument '") + argv[::optind] + "'");
  if (!kelpday::enter_directories(directories, "kdypack", std::cerr)) return 1;
  if (const int owner = kelpday::act_as_owner("kdypack", verbose, std::cerr); owner != 0) {
    return owner;
  }

  // The banner is for a sysop at a terminal; a cron job's mail stays empty.
  std::FILE* banner = verbose || ::isatty(STDOUT_FILENO) ? stdout : nullptr;
  // Where there is no schedule there is nothing to lock: the packer says so
  // and leaves no file behind, not even the lock file.
  if (!kelpday::file_exists(kelpday::kDataFileName)) return kelpday::run_pack(banner);
  // SIGTERM, SIGHUP and SIGINT stop the pack before its rename, or after it
  // once the history has its line.
  const kelpday::StopSignals stop_signals;
  kelpday::ScheduleLock lock;
  const int locked = kelpday::take_schedule_lock(lock, "kdypack", wait_seconds, 1);
  if (locked != 0) return locked;
  // The lock is held until the process ends, also through error_exit.
  return kelpday::run_pack(banner);
}

// Out of memory and a failed standard output end it as program_frame.h says.
int main(int argc, char** argv) {
  return kelpday::program_frame("kdypack", 1, [&] { return pack_main(argc, argv); });
}
