// The schedule run on a large generated BBS, beside a shell script that does
// the same file operations with cp, mv and rm.
//
//   schedule_bench KELPDAY_BINARY [repetitions]     (default 5)
//
// For 200 and 2,000 records (a quarter each: rotations of 4 KB screens,
// copies online, moves online and deletes offline, all due today) it lays
// out a fresh tree in a scratch directory before every timing, times
// `kelpday --run` and `sh ops.sh` on it, and reports the median times, their
// ratio and how each grows from 200 to 2,000 records.
#include <sys/vfs.h>

#include <climits>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/scratch_dir.h"
#include "tests/tools/records.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr std::size_t kScreenBytes = 4096;

using kelpday::testing::field;
using kelpday::testing::u16;

std::string screen(std::size_t seed) {
  std::string s(kScreenBytes, ' ');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('!' + (i * 7 + seed) % 90);
  return s;
}

// Lays out the tree in the current directory, with ops.sh, the shell script
// that does the run's file operations.
void lay_out(int records, const kelpday::CivilDate& today) {
  std::string data;
  std::string script = "set -e\n";
  auto put = [](const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
  };
  std::system("rm -rf DISP KDAT KELPDAY.DAT KELPDAY.LOG && mkdir DISP KDAT");
  put("KELPDAY.CFG", field("DISP\\", 61) + field("KDAT\\", 61) + u16(1));
  for (int i = 0; i < records; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%05d", i);
    const std::string n = name;
    const int kind = i % 4 + 1;  // rotate, move, copy, delete
    data += field(n, 9) + field(n, 9) + u16(static_cast<std::uint16_t>(kind)) + u16(0) + u16(0) +
            u16(kind == 1 ? 0 : static_cast<std::uint16_t>(today.month)) +
            u16(static_cast<std::uint16_t>(today.day)) + u16(0) + u16(3) + u16(0);
    put("DISP/" + n + ".CLR", screen(i));
    put("DISP/" + n + ".BBS", screen(i + 1));
    if (kind == 1) {
      for (int a = 0; a < 3; ++a) {
        put("KDAT/" + n + ".C" + std::to_string(a), screen(i + a + 2));
        put("KDAT/" + n + ".B" + std::to_string(a), screen(i + a + 3));
      }
      script += "cp KDAT/" + n + ".C0 DISP/" + n + ".CLR\ncp KDAT/" + n + ".B0 DISP/" + n + ".BBS\n";
    } else if (kind == 4) {
      script += "rm -f DISP/" + n + ".CLR DISP/" + n + ".BBS\n";
    } else {
      put("KDAT/" + n + ".CLR", screen(i + 5));
      put("KDAT/" + n + ".BBS", screen(i + 6));
      const char* verb = kind == 2 ? "mv" : "cp";
      script += std::string(verb) + " KDAT/" + n + ".CLR DISP/" + n + ".CLR\n" + verb + " KDAT/" + n +
                ".BBS DISP/" + n + ".BBS\n";
    }
  }
  put("KELPDAY.DAT", data);
  put("ops.sh", script);
  std::system("sync");
}

double timed(const std::vector<std::string>& argv) {
  const Steady::time_point start = Steady::now();
  const kelpday::ChildRun run = kelpday::run_child(argv);
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  if (!run.started || run.status != 0) {
    std::fprintf(stderr, "schedule_bench: %s failed (status %d)\n", argv[0].c_str(), run.status);
    std::exit(1);
  }
  return seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: schedule_bench KELPDAY_BINARY [repetitions]\n");
    return 64;
  }
  char* absolute = ::realpath(argv[1], nullptr);
  if (absolute == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string kelpday = absolute;
  std::free(absolute);
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  kelpday::testing::ScratchDir dir;
  struct statfs fs;
  const bool tmpfs = ::statfs(".", &fs) == 0 && fs.f_type == 0x01021994;
  std::printf("schedule run in %s (%s), median of %d\n", dir.path().c_str(),
              tmpfs ? "tmpfs" : "disk", repetitions);
  std::printf("%8s %16s %16s %8s\n", "records", "kelpday --run", "cp/mv/rm script", "ratio");
  std::fflush(stdout);
  const kelpday::CivilDate today = kelpday::SystemClock().today();
  double first_run = 0;
  double first_script = 0;
  for (int records : {200, 2000}) {
    std::vector<double> run_times;
    std::vector<double> script_times;
    for (int r = 0; r < repetitions; ++r) {
      lay_out(records, today);
      run_times.push_back(timed({kelpday, "--run"}));
      lay_out(records, today);
      script_times.push_back(timed({"/bin/sh", "ops.sh"}));
    }
    const double run = median(run_times);
    const double script = median(script_times);
    std::printf("%8d %14.3f s %14.3f s %8.2f\n", records, run, script, run / script);
    std::fflush(stdout);
    if (records == 200) {
      first_run = run;
      first_script = script;
    } else {
      std::printf("growth 200 -> 2000 records: kelpday x%.1f, script x%.1f (x10 is linear)\n",
                  run / first_run, script / first_script);
    }
  }
  return 0;
}
