// Peak memory of a long catch-up: `kelpday --run --catch-up` of 366 missed
// days over a schedule of rotations due on every run (each day rotates every
// record: two copies each), with and without --verbose, each on a fresh copy
// of the tree in the current file system.
//
//   catch_up_memory_bench KELPDAY_BINARY [repetitions [records]]
//                                        (default 3, 2000)
//
// The days' history lines and what --verbose tells of them wait on the disk
// until the days stand: the run's memory is that of one day.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/measure.h"
#include "bench/records_file.h"
#include "platform/child_process.h"
#include "platform/scratch_dir.h"

namespace {

// The schedule in the current directory: `records` rotations on every run
// of three alternatives each, all display files there.
void lay_out(int records) {
  namespace fs = std::filesystem;
  fs::create_directory("DISP");
  fs::create_directory("KDAT");
  kelpday::bench::put_file("KELPDAY.CFG", kelpday::bench::config_bytes("DISP\\", "KDAT\\"));
  std::string data;
  for (int i = 0; i < records; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "R%05d", i);
    data += kelpday::bench::rotation_record(name);
    for (int a = 0; a < 3; ++a) {
      for (const char* ext : {".C", ".B"}) {
        const std::string file = std::string(name) + ext + std::to_string(a);
        kelpday::bench::put_file("KDAT/" + file, "screen " + file + "\r\n");
      }
    }
    for (const char* ext : {".CLR", ".BBS"}) {
      kelpday::bench::put_file(std::string("DISP/") + name + ext, "old\r\n");
    }
  }
  kelpday::bench::put_file("KELPDAY.DAT", data);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: catch_up_memory_bench KELPDAY_BINARY [repetitions [records]]\n");
    return 64;
  }
  const std::string kelpday = kelpday::bench::absolute_program(argv[1]);
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int records = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2000;
  kelpday::testing::ScratchDir dir;
  kelpday::bench::shell_ok("mkdir pristine");
  if (::chdir("pristine") != 0) return 1;
  lay_out(records);
  if (::chdir(dir.path().c_str()) != 0) return 1;
  const std::string state = kelpday::bench::run_state_days_ago(367);
  std::printf(
      "kelpday --run --catch-up of 366 missed days over %d rotations on every run, "
      "median of %d (%s)\n",
      records, repetitions, kelpday::bench::file_system_note(dir.path()).c_str());
  for (const bool verbose : {false, true}) {
    std::vector<double> peak_mb, seconds;
    for (int r = 0; r < repetitions; ++r) {
      kelpday::bench::shell_ok("rm -rf work && cp -a pristine work && printf '%s' '" + state +
                               "' > work/KELPDAY.RUN && sync");
      if (::chdir("work") != 0) return 1;
      std::vector<std::string> argv_run{kelpday, "--run", "--catch-up"};
      if (verbose) argv_run.push_back("--verbose");
      const kelpday::bench::Measured m = kelpday::bench::measure_ok(argv_run);
      if (::chdir(dir.path().c_str()) != 0) return 1;
      peak_mb.push_back(static_cast<double>(m.max_rss_kb) / 1024.0);
      seconds.push_back(m.seconds);
    }
    std::printf("  --run --catch-up%-10s %8.1f MB peak resident memory, %.3f s\n",
                verbose ? " --verbose" : "", kelpday::bench::median(peak_mb),
                kelpday::bench::median(seconds));
  }
  return 0;
}
