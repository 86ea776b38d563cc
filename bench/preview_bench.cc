// The preview of a display file a year ahead over a large schedule:
// `kelpday --preview NAME --date TODAY+364` (the content, and --which) over
// 10,000 records, output to /dev/null.
//
//   preview_bench KELPDAY_BINARY [repetitions [PREVIEW_FLOOR]]   (default 5)
//
// The schedule (fixed seed) is a quarter each of rotations (on every run,
// every 1 to 14 days, on a weekday), moves, copies and deletes on random
// dates, over 400 display names, so that about 19 records share each
// display file (the deletes have names of their own); a tenth of the
// prepared files are missing. Every preview
// foresees 365 daily runs of the records that can touch the file.
//
// The floor (preview_floor.cc) is a plain loop over those records alone;
// its output is checked against the preview's, and the preview's time is
// given over the floor's as a median of paired ratios.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "platform/scratch_dir.h"
#include "tests/tools/records.h"

namespace {

using kelpday::testing::field;
using kelpday::testing::u16;

constexpr int kRecords = 10000;
constexpr int kDisplayNames = 400;

void lay_out() {
  std::mt19937 rng(20261225);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::system("mkdir -p DISP KDAT");
  kelpday::bench::put_file("KELPDAY.CFG", field("DISP\\", 61) + field("KDAT\\", 61) + u16(1));
  std::string data;
  for (int i = 0; i < kRecords; ++i) {
    char display[16], source[16];
    // Deletes take display files of their own, so that the ones shown stay.
    std::snprintf(display, sizeof display, i % 4 == 3 ? "E%04d" : "D%04d", i / 4 % kDisplayNames);
    std::snprintf(source, sizeof source, "P%05d", i);
    const std::string s = source;
    const int kind = i % 4 + 1;
    std::uint16_t mode = 0, arg = 0, last_or_month = 0, day = 0;
    if (kind == 1) {
      mode = static_cast<std::uint16_t>(pick(3));
      arg = static_cast<std::uint16_t>(mode == 1 ? 1 + pick(14) : pick(7));
      last_or_month = static_cast<std::uint16_t>(13800 + pick(100));
      for (int a = 0; a < 3; ++a) {
        for (const char* ext : {".C", ".B"}) {
          if (pick(10) != 0) kelpday::bench::put_file("KDAT/" + s + ext + std::to_string(a), s);
        }
      }
    } else {
      last_or_month = static_cast<std::uint16_t>(1 + pick(12));
      day = static_cast<std::uint16_t>(1 + pick(28));
      if (kind != 4) {
        for (const char* ext : {".CLR", ".BBS"}) {
          if (pick(10) != 0) kelpday::bench::put_file("KDAT/" + s + ext, s);
        }
      }
    }
    data += field(display, 9) + field(s, 9) + u16(static_cast<std::uint16_t>(kind)) + u16(mode) +
            u16(arg) + u16(last_or_month) + u16(day) + u16(0) + u16(3) + u16(0);
  }
  for (int d = 0; d < kDisplayNames; ++d) {
    char name[16];
    std::snprintf(name, sizeof name, "DISP/D%04d.CLR", d);
    kelpday::bench::put_file(name, "as it is");
  }
  kelpday::bench::put_file("KELPDAY.DAT", data);
}

// Today + `days` days, as YYYY-MM-DD.
std::string days_ahead(long days) {
  std::time_t t = std::time(nullptr) + days * 86400;
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace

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
  lay_out();
  const std::string date = days_ahead(364);
  std::printf("kelpday --preview D0007 --date %s over %d records (365 daily runs), median of %d\n",
              date.c_str(), kRecords, repetitions);
  for (const char* form : {"--raw", "--which"}) {
    std::vector<double> times;
    long rss = 0;
    for (int r = 0; r < repetitions; ++r) {
      const bench::Measured m =
          bench::measure_ok({kelpday, "--preview", "D0007", "--date", date, form});
      times.push_back(m.seconds);
      rss = std::max(rss, m.max_rss_kb);
    }
    std::printf("  %-8s %8.3f s, %ld kB peak\n", form + 2, bench::median(times), rss);
    std::fflush(stdout);
  }
  if (floor.empty()) return 0;
  const std::vector<std::string> floor_args = {floor, "D0007", days_ahead(0), "365"};
  for (const char* form : {"--raw", "--which"}) {
    std::vector<std::string> args = floor_args;
    if (form[2] == 'w') args.push_back(form);
    // The floor tells what the preview tells.
    std::string floor_line;
    for (const std::string& a : args) floor_line += "'" + a + "' ";
    bench::shell_ok("'" + kelpday + "' --preview D0007 --date " + date + " " + form + " > preview.out");
    bench::shell_ok(floor_line + "> floor.out");
    bench::shell_ok("cmp preview.out floor.out >&2");
    std::vector<double> floors, ratios;
    for (int r = 0; r < repetitions; ++r) {
      const double f = bench::measure_ok(args).seconds;
      const double p = bench::measure_ok({kelpday, "--preview", "D0007", "--date", date, form}).seconds;
      floors.push_back(f);
      ratios.push_back(p / f);
    }
    std::printf("  floor %-8s %8.4f s (the preview over it: %.2fx, median of paired ratios)\n",
                form + 2, bench::median(floors), bench::median(ratios));
    std::fflush(stdout);
  }
  return 0;
}
