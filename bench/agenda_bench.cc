// The agenda of a large schedule: `kelpday --agenda --days 365` (text and
// --json) over 10,000 records, output to /dev/null, beside its floor.
//
//   agenda_bench KELPDAY_BINARY [repetitions [AGENDA_FLOOR]]   (default 5)
//
// The floor (agenda_floor.cc) is a plain loop doing the same date
// arithmetic and writing the same JSON lines after one listing of each
// directory; its output is checked to be the agenda's, byte for byte, and
// the agenda's time is given over the floor's as a median of paired
// ratios.
//
// The schedule is mixed_schedule.h's, in a scratch directory. It reports
// the median time of each form and the actions the agenda told.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/mixed_schedule.h"
#include "platform/child_process.h"
#include "platform/scratch_dir.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kRecords = 10000;

double timed(const std::string& kelpday, const std::string& args) {
  const Steady::time_point start = Steady::now();
  const kelpday::ChildRun run =
      kelpday::run_child({"/bin/sh", "-c", "exec \"$0\" " + args + " >/dev/null", kelpday});
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  if (!run.started || run.status != 0) {
    std::fprintf(stderr, "agenda_bench: kelpday %s failed (status %d)\n", args.c_str(), run.status);
    std::exit(1);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: agenda_bench KELPDAY_BINARY [repetitions]\n");
    return 64;
  }
  const std::string kelpday = kelpday::bench::absolute_program(argv[1]);
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::string floor;
  if (argc > 3) {
    floor = kelpday::bench::absolute_program(argv[3]);
  }
  kelpday::testing::ScratchDir dir;
  kelpday::bench::lay_out_mixed_schedule(kRecords);
  const std::string agenda = "--agenda --from 2028-01-01 --days 365";
  const kelpday::ChildRun count = kelpday::run_child(
      {"/bin/sh", "-c", "\"$0\" " + agenda + " --json | wc -l > lines.txt", kelpday});
  std::FILE* f = std::fopen("lines.txt", "r");
  long lines = 0;
  if (!count.started || f == nullptr || std::fscanf(f, "%ld", &lines) != 1) return 1;
  std::fclose(f);
  std::printf("kelpday %s over %d records: %ld actions, median of %d\n", agenda.c_str(), kRecords,
              lines, repetitions);
  for (const char* form : {"", " --json"}) {
    std::vector<double> times;
    for (int r = 0; r < repetitions; ++r) times.push_back(timed(kelpday, agenda + form));
    std::printf("  %-8s %8.3f s\n", *form ? "json" : "text", kelpday::bench::median(times));
    std::fflush(stdout);
  }
  if (floor.empty()) return 0;
  const std::string floor_args = "2028-01-01 365";
  kelpday::run_child({"/bin/sh", "-c", "\"$0\" " + agenda + " --json > agenda.jsonl", kelpday});
  kelpday::run_child({"/bin/sh", "-c", "\"$0\" " + floor_args + " > floor.jsonl", floor});
  kelpday::bench::shell_ok("cmp agenda.jsonl floor.jsonl >&2");
  std::vector<double> floors, ratios;
  for (int r = 0; r < repetitions; ++r) {
    const double f = timed(floor, floor_args);
    const double a = timed(kelpday, agenda + " --json");
    floors.push_back(f);
    ratios.push_back(a / f);
  }
  std::printf("  %-8s %8.3f s (json over it: %.2fx, median of paired ratios)\n", "floor",
              kelpday::bench::median(floors), kelpday::bench::median(ratios));
  return 0;
}
