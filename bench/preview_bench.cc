// The preview of a display file a year ahead over a large schedule:
// `kelpday --preview NAME --date TODAY+364` (the content, and --which) over
// 10,000 records, output to /dev/null.
//
//   preview_bench KELPDAY_BINARY [repetitions [PREVIEW_FLOOR]]   (default 5)
//
// The schedule is bench/preview_schedule.h's. Every preview foresees 365
// daily runs of the records that can touch the file.
//
// The floor (preview_floor.cc) is a plain loop over those records alone;
// its output is checked against the preview's, and the preview's time is
// given over the floor's as a median of paired ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/preview_schedule.h"
#include "platform/scratch_dir.h"

int main(int argc, char** argv) {
  using namespace kelpday;
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_bench KELPDAY_BINARY [repetitions]\n");
    return 64;
  }
  const std::string kelpday = bench::absolute_program(argv[1]);
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string floor = argc > 3 ? bench::absolute_program(argv[3]) : std::string();
  testing::ScratchDir dir;
  bench::lay_out_preview_schedule();
  const std::string date = bench::days_ahead(364);
  std::printf("kelpday --preview D0007 --date %s over %d records (365 daily runs), median of %d\n",
              date.c_str(), bench::kPreviewRecords, repetitions);
  for (const char* form : {"--raw", "--which"}) {
    const bench::Repeated r =
        bench::measure_repeated({kelpday, "--preview", "D0007", "--date", date, form}, repetitions);
    std::printf("  %-8s %8.3f s, %ld kB peak\n", form + 2, r.median_seconds, r.max_rss_kb);
    std::fflush(stdout);
  }
  if (floor.empty()) return 0;
  const std::vector<std::string> floor_args = {floor, "D0007", bench::days_ahead(0), "365"};
  for (const char* form : {"--raw", "--which"}) {
    std::vector<std::string> args = floor_args;
    if (form[2] == 'w') args.push_back(form);
    // The floor tells what the preview tells.
    std::string floor_line;
    for (const std::string& a : args) floor_line += "'" + a + "' ";
    bench::shell_ok("'" + kelpday + "' --preview D0007 --date " + date + " " + form +
                    " > preview.out");
    bench::shell_ok(floor_line + "> floor.out");
    bench::shell_ok("cmp preview.out floor.out >&2");
    std::vector<double> floors, ratios;
    for (int r = 0; r < repetitions; ++r) {
      const double f = bench::measure_ok(args).seconds;
      const double p =
          bench::measure_ok({kelpday, "--preview", "D0007", "--date", date, form}).seconds;
      floors.push_back(f);
      ratios.push_back(p / f);
    }
    std::printf("  floor %-8s %8.4f s (the preview over it: %.2fx, median of paired ratios)\n",
                form + 2, bench::median(floors), bench::median(ratios));
    std::fflush(stdout);
  }
  return 0;
}
