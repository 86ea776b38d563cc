// Catch-up beside a plain run: `kelpday --run --catch-up` of 366 missed
// days over a mixed schedule of 2,000 records, and `kelpday --run` of the
// same tree, each on a fresh copy of it, in the current file system
// (run-bench puts it on ext4 with its journal).
//
//   catch_up_bench KELPDAY_BINARY [repetitions [records]]   (default 5, 2000)
//
// The schedule is mixed_schedule.h's; the catch-up's KELPDAY.RUN holds the
// day 367 days before today. The two are timed in turns on copies made and
// flushed before each timing; the report gives each median and the median
// of the paired ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/measure.h"
#include "bench/mixed_schedule.h"
#include "platform/child_process.h"
#include "platform/scratch_dir.h"

namespace {

using Steady = std::chrono::steady_clock;

void sh(const std::string& command) {
  const kelpday::ChildRun run = kelpday::run_child({"/bin/sh", "-c", command});
  if (!run.started || run.status != 0) {
    std::fprintf(stderr, "catch_up_bench: %s failed\n", command.c_str());
    std::exit(1);
  }
}

// The date `days` before today, as KELPDAY.RUN holds it.
std::string days_ago(int days) {
  const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
  std::tm local{};
  ::localtime_r(&then, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d\r\n", &local);
  return text;
}

// One run in a fresh copy of the schedule; a record that fails (a tenth of
// the prepared files are missing) ends it with status 2.
double timed(const std::string& kelpday, const std::string& args, const std::string& state) {
  sh("rm -rf work && cp -a pristine work && sync");
  if (!state.empty()) sh("printf '%s' '" + state + "' > work/KELPDAY.RUN && sync");
  const Steady::time_point start = Steady::now();
  const kelpday::ChildRun run = kelpday::run_child(
      {"/bin/sh", "-c", "cd work && exec \"$0\" " + args + " >/dev/null 2>&1", kelpday});
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  if (!run.started || (run.status != 0 && run.status != 2)) {
    std::fprintf(stderr, "catch_up_bench: kelpday %s failed (status %d)\n", args.c_str(), run.status);
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: catch_up_bench KELPDAY_BINARY [repetitions [records]]\n");
    return 64;
  }
  const std::string kelpday = kelpday::bench::absolute_program(argv[1]);
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int records = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2000;
  kelpday::testing::ScratchDir dir;
  sh("mkdir pristine");
  {
    // The layout is made inside pristine/.
    const std::string here = dir.path();
    if (::chdir("pristine") != 0) return 1;
    kelpday::bench::lay_out_mixed_schedule(records);
    if (::chdir(here.c_str()) != 0) return 1;
  }
  const std::string state = days_ago(367);
  std::vector<double> plain, caught_up, ratios;
  for (int r = 0; r < repetitions; ++r) {
    const double p = timed(kelpday, "--run", "");
    const double c = timed(kelpday, "--run --catch-up", state);
    plain.push_back(p);
    caught_up.push_back(c);
    ratios.push_back(c / p);
  }
  std::printf("kelpday --run --catch-up of 366 missed days over %d mixed records, median of %d\n",
              records, repetitions);
  std::printf("  --run              %8.3f s\n", kelpday::bench::median(plain));
  std::printf("  --run --catch-up   %8.3f s (over the plain run: %.2fx, median of paired ratios)\n",
              kelpday::bench::median(caught_up), kelpday::bench::median(ratios));
  return 0;
}
