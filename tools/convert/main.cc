// KDYCVT: converts the previous release's schedule in the current directory,
// under the schedule lock.
//
//   kdycvt -s<data dir> -l<y|n> [--force] [-C DIR] [-w SECONDS]
//   kdycvt -h | -V
// The two historic switches keep their form: the value is attached (`-sPATH`,
// `-lY`), and a word whose second character is `s` or `l` (`/sPATH`) is taken
// as one of them, as it always was.
#include <getopt.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "common/config.h"
#include "common/program_frame.h"
#include "common/shared_options.h"
#include "common/tool_options.h"
#include "platform/file_operations.h"
#include "platform/schedule_lock.h"
#include "platform/stop_signals.h"
#include "tools/convert/convert.h"

namespace {

constexpr int kExitUsage = 64;

constexpr const char* kOptions =
    "\n"
    "\n"
    "Options:\n"
    " -sPATH             : the KELPDAY Data Path of KELPDAY.CFG, the directory of\n"
    "                      the prepared files (the text above calls it the display\n"
    "                      files directory too); the Spitfire Display Path comes\n"
    "                      from the old schedule\n"
    " -l[y|n]            : the log switch of KELPDAY.CFG: Y on, N off\n"
    "     --force        : convert even when KELPDAY.DAT already holds records;\n"
    "                      the old one is kept as KELPDAY.BAK\n"
    " -C, --directory=DIR: change to DIR first, where the schedule is converted\n"
    " -w, --wait=SECONDS : wait up to SECONDS for a schedule that another program\n"
    "                      is changing (default 60; 0: do not wait)\n"
    " -h, --help         : show this help and exit\n"
    " -V, --version      : show the version and exit\n"
    "\n"
    "Exit status: 0 converted; 1 KELPDAY.DAT already holds records (nothing done,\n"
    "see --force); 2 a file error, the old schedule kept; 3 converted, but records\n"
    "whose names cannot name a file were left out (each is told); 64 a usage\n"
    "error; 75 the schedule stayed busy.\n";

int usage_error(const std::string& message) {
  if (!message.empty()) std::cerr << "kdycvt: " << message << "\n";
  std::cerr << kelpday::kConvertBanner << kelpday::kConvertUsage
            << "\nTry 'kdycvt --help' for more information.\n";
  return kExitUsage;
}

}  // namespace

static int cvt_main(int argc, char** argv) {
  const std::vector<option> long_options =
      kelpday::with_shared_long_options({{"force", no_argument, nullptr, 'f'}});
  const std::string short_options = ":s::l::" + std::string(kelpday::kSharedShortOptions);
  kelpday::SharedOptions shared;
  bool force = false;
  // The historic switches as they were written, for their own parser.
  std::vector<std::string> historic;
  ::opterr = 0;
  for (int opt; (opt = ::getopt_long(argc, argv, short_options.c_str(), long_options.data(),
                                     nullptr)) != -1;) {
    std::string refusal;
    if (kelpday::take_shared_option(opt, ::optarg, shared, refusal)) {
      if (!refusal.empty()) return usage_error(refusal);
      const std::string help =
          std::string(kelpday::kConvertBanner) + kelpday::kConvertUsage + kOptions;
      if (const auto answered =
              kelpday::answer_help_or_version(shared, help, "kdycvt", std::cout)) {
        return *answered;
      }
      continue;
    }
    switch (opt) {
      case 's':
      case 'l':
        historic.push_back(std::string("-") + static_cast<char>(opt) + (::optarg ? ::optarg : ""));
        break;
      case 'f':
        force = true;
        break;
      default:
        return usage_error(kelpday::option_refusal(argv, opt));
    }
  }
  for (int i = ::optind; i < argc; ++i) historic.emplace_back(argv[i]);

  std::vector<const char*> words{"KDYCVT"};
  for (const std::string& h : historic) words.push_back(h.c_str());
  kelpday::ConvertArgs args =
      kelpday::parse_convert_args(static_cast<int>(words.size()), words.data());
  if (!args.ok) return usage_error("");
  args.force = force;
  if (!kelpday::enter_directories(shared.directories, "kdycvt", std::cerr)) return 2;
  if (const int owner = kelpday::act_as_owner("kdycvt", false, std::cerr); owner != 0) return owner;

  // Where there is no old schedule there is nothing to convert: said, and
  // nothing is left behind (no lock, no log, no history).
  if (!kelpday::file_exists(kelpday::kConfigFileName)) {
    std::cerr << "kdycvt: no " << kelpday::kConfigFileName
              << " here: no schedule of the previous release to convert; nothing was changed\n";
    return 2;
  }
  // SIGTERM, SIGHUP and SIGINT stop the conversion before its rename, or
  // after it once the history has its line.
  const kelpday::StopSignals stop_signals;
  kelpday::ScheduleLock lock;
  const int locked = kelpday::take_schedule_lock(lock, "kdycvt", shared.wait_seconds, 2);
  if (locked != 0) return locked;
  // The lock is held until the process ends, also through error_exit.
  return kelpday::run_convert(args, stdout);
}

// Out of memory and a failed standard output end it as program_frame.h says.
int main(int argc, char** argv) {
  return kelpday::program_frame("kdycvt", 2, [&] { return cvt_main(argc, argv); });
}
