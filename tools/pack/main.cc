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
#include "common/record.h"
#include "common/shared_options.h"
#include "common/tool_options.h"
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
  const std::vector<option> long_options =
      kelpday::with_shared_long_options({{"verbose", no_argument, nullptr, 'v'}});
  const std::string short_options = ":v" + std::string(kelpday::kSharedShortOptions);
  kelpday::SharedOptions shared;
  bool verbose = false;
  ::opterr = 0;
  for (int opt; (opt = ::getopt_long(argc, argv, short_options.c_str(), long_options.data(),
                                     nullptr)) != -1;) {
    std::string refusal;
    if (kelpday::take_shared_option(opt, ::optarg, shared, refusal)) {
      if (!refusal.empty()) return usage_error(refusal);
      if (const auto answered =
              kelpday::answer_help_or_version(shared, kHelp, "kdypack", std::cout)) {
        return *answered;
      }
    } else if (opt == 'v') {
      verbose = true;
    } else {
      return usage_error(kelpday::option_refusal(argv, opt));
    }
  }
  if (::optind < argc)
    return usage_error(std::string("unexpected argument '") + argv[::optind] + "'");
  if (!kelpday::enter_directories(shared.directories, "kdypack", std::cerr)) return 1;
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
  const int locked = kelpday::take_schedule_lock(lock, "kdypack", shared.wait_seconds, 1);
  if (locked != 0) return locked;
  // The lock is held until the process ends, also through error_exit.
  return kelpday::run_pack(banner);
}

// Out of memory and a failed standard output end it as program_frame.h says.
int main(int argc, char** argv) {
  return kelpday::program_frame("kdypack", 1, [&] { return pack_main(argc, argv); });
}
