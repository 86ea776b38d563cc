// The agenda's calendar page of a month over a large schedule: `kelpday
// --agenda --days 31 --html` over 10,000 records, beside the same agenda as
// JSON Lines (--json), output to /dev/null.
//
//   calendar_bench KELPDAY_BINARY [repetitions]   (default 5)
//
// The schedule is mixed_schedule.h's, in a scratch directory; its
// prepared files are short lines of text. The page lays out each prepared
// file that an action of the month puts in place once, as a screen; the
// report gives the actions, the screens and the page's size, the median
// time of each form, and the page's time over the JSON's as a median of
// paired ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/mixed_schedule.h"
#include "platform/scratch_dir.h"

namespace {

constexpr int kRecords = 10000;

double timed(const std::string& kelpday, const std::vector<std::string>& args) {
  std::vector<std::string> argv{kelpday};
  argv.insert(argv.end(), args.begin(), args.end());
  return kelpday::bench::measure_ok(argv).seconds;
}

// The number a shell command prints.
long count_of(const std::string& command, const std::string& kelpday) {
  kelpday::bench::shell_ok("\"" + kelpday + "\" " + command + " > count.txt");
  std::FILE* f = std::fopen("count.txt", "r");
  long n = -1;
  if (f == nullptr || std::fscanf(f, "%ld", &n) != 1) std::exit(1);
  std::fclose(f);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: calendar_bench KELPDAY_BINARY [repetitions]\n");
    return 64;
  }
  const std::string kelpday = kelpday::bench::absolute_program(argv[1]);
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  kelpday::testing::ScratchDir dir;
  kelpday::bench::lay_out_mixed_schedule(kRecords);
  const std::vector<std::string> days = {"--agenda", "--from", "2028-01-01", "--days", "31"};
  const std::string agenda = "--agenda --from 2028-01-01 --days 31";
  const long actions = count_of(agenda + " --json | grep -vc '\"never\"'", kelpday);
  const long screens = count_of(agenda + " --html | grep -c '<div class=\"shot\"'", kelpday);
  const long bytes = count_of(agenda + " --html | wc -c", kelpday);
  const long json_bytes = count_of(agenda + " --json | wc -c", kelpday);
  std::printf("kelpday %s over %d records: %ld actions, %ld screens laid out, page %.1f MB "
              "(JSON %.1f MB), median of %d\n",
              agenda.c_str(), kRecords, actions, screens, bytes / 1e6, json_bytes / 1e6,
              repetitions);
  std::vector<double> json, html, ratios;
  for (int r = 0; r < repetitions; ++r) {
    std::vector<std::string> json_args = days, html_args = days;
    json_args.push_back("--json");
    html_args.push_back("--html");
    const double j = timed(kelpday, json_args);
    const double h = timed(kelpday, html_args);
    json.push_back(j);
    html.push_back(h);
    ratios.push_back(h / j);
  }
  std::printf("  %-8s %8.3f s\n", "json", kelpday::bench::median(json));
  std::printf("  %-8s %8.3f s (over the JSON: %.2fx, median of paired ratios)\n", "html",
              kelpday::bench::median(html), kelpday::bench::median(ratios));
  return 0;
}
