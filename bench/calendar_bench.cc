// The agenda's calendar page of a month over a large schedule: `kelpday
// --agenda --days 31 --html` over 10,000 records, beside the same agenda as
// JSON Lines (--json), output to /dev/null.
//
//   calendar_bench KELPDAY_BINARY [repetitions]   (default 5)
//
// The schedule is mixed_schedule.h's, in a scratch directory, measured in
// two forms: its prepared files as it lays them out (one short line of
// text each), then each rewritten as a sysop's screen is drawn: 24 rows of
// CP437 box drawing, shading and text in ANSI colours, every file its own
// (its name and its colours differ). The page lays out each prepared file
// that an action of the month puts in place once, as a screen; for each
// form the report gives the actions, the screens and the page's size, the
// median time of each form, and the page's time over the JSON's as a
// median of paired ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/mixed_schedule.h"
#include "platform/scratch_dir.h"

namespace {

constexpr int kRecords = 10000;
const std::string kAgenda = "--agenda --from 2028-01-01 --days 31";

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

std::string sgr(int fg, int bg, bool bold) {
  return "\x1B[0;" + std::string(bold ? "1;" : "") + std::to_string(30 + fg) + ';' +
         std::to_string(40 + bg) + 'm';
}

std::string repeated(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// A welcome screen of 24 rows, as ANSI editors save them: a double-lined
// frame with a title, shaded bars, lines of text in several colours, each
// row ended by CR LF.
std::string ansi_screen(const std::string& name, std::mt19937& rng) {
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int frame = 1 + pick(6), back = pick(2) == 0 ? 1 : 0, text = 2 + pick(5);
  std::string s = sgr(frame, back, true) + "\xC9" + repeated('\xCD', 78) + "\xBB\r\n";
  const std::string title = " Welcome to " + name + " BBS ";
  const int left = (78 - static_cast<int>(title.size())) / 2;
  s += "\xBA" + repeated(' ', left) + sgr(3, back, true) + title + sgr(frame, back, true) +
       repeated(' ', 78 - left - static_cast<int>(title.size())) + "\xBA\r\n";
  s += "\xCC" + repeated('\xCD', 78) + "\xB9\r\n";
  for (int row = 3; row < 23; ++row) {
    s += sgr(frame, back, true) + "\xBA";
    if (row % 5 == 0) {
      s += sgr(text, 0, false) + repeated('\xB0', 20) + repeated('\xB1', 19) +
           repeated('\xB2', 19) + repeated('\xDB', 20);
    } else {
      std::string line = "  Line " + std::to_string(row) + " of " + name +
                         ": files, doors, messages and the news of the week";
      line.resize(78, ' ');
      s += sgr((text + row) % 7 + 1, back, row % 2 == 0) + line;
    }
    s += sgr(frame, back, true) + "\xBA\r\n";
  }
  s += "\xC8" + repeated('\xCD', 78) + "\xBC" + "\x1B[0m\r\n";
  return s;
}

// Rewrites every prepared file as its own screen.
void draw_prepared_files() {
  std::mt19937 rng(20280101);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator("KDAT"))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    kelpday::bench::put_file(file.string(), ansi_screen(file.stem().string(), rng));
  }
}

void measure_form(const std::string& kelpday, const char* form, int repetitions) {
  const long actions = count_of(kAgenda + " --json | grep -vc '\"never\"'", kelpday);
  const long screens = count_of(kAgenda + " --html | grep -c '<div class=\"shot\"'", kelpday);
  const long bytes = count_of(kAgenda + " --html | wc -c", kelpday);
  const long json_bytes = count_of(kAgenda + " --json | wc -c", kelpday);
  std::printf("%s: %ld actions, %ld screens laid out, page %.1f MB (JSON %.1f MB)\n", form, actions,
              screens, bytes / 1e6, json_bytes / 1e6);
  const std::vector<std::string> days = {"--agenda", "--from", "2028-01-01", "--days", "31"};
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
  std::printf("kelpday %s over %d records, median of %d\n", kAgenda.c_str(), kRecords, repetitions);
  measure_form(kelpday, "one-line prepared files", repetitions);
  draw_prepared_files();
  measure_form(kelpday, "24-row ANSI screens", repetitions);
  return 0;
}
