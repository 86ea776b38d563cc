// The manager's Preview of a display file a year ahead over a large
// schedule (bench/preview_schedule.h): what Data > Preview does for a name
// and a date, without the terminal: the schedule read from the open data
// file, the days foreseen, the title line made and the file's bytes read
// for the viewer (manager/display_preview.h). Each preview is a process of
// its own, as the floor's is.
//
//   manager_preview_bench [repetitions [PREVIEW_FLOOR]]   (default 5)
//   manager_preview_bench --once NAME YYYY-MM-DD [--title]  (one preview:
//                  the bytes on standard output, the title on standard error)
//
// The floor is --preview's (preview_floor.cc); the bytes are checked
// against its output, and the Preview's time given over the floor's as a
// median of paired ratios.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/preview_schedule.h"
#include "commit/first_run_day.h"
#include "common/config.h"
#include "common/record.h"
#include "manager/display_preview.h"
#include "platform/scratch_dir.h"
#include "steps/calendar.h"

namespace {

int once(const char* name, const char* date_text, bool show_title) {
  using namespace kelpday;
  const std::optional<CivilDate> date = parse_iso_date(date_text);
  if (!date || !config_read() || !data_file_open_update()) {
    std::fprintf(stderr, "manager_preview_bench: no schedule, or no date\n");
    return 2;
  }
  const CivilDate first = first_run_day(SystemClock().today());
  PreviewScreens screens(name, *date, first);
  const std::string bytes = screens.bytes();
  const std::string title = screens.title();
  if (show_title) std::fprintf(stderr, "%s\n", title.c_str());
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
                 std::fflush(stdout) == 0
             ? 0
             : 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelpday;
  if (argc >= 4 && std::strcmp(argv[1], "--once") == 0) {
    return once(argv[2], argv[3], argc > 4 && std::strcmp(argv[4], "--title") == 0);
  }
  const std::string self = bench::absolute_program(argv[0]);
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string floor = argc > 2 ? bench::absolute_program(argv[2]) : std::string();
  testing::ScratchDir dir;
  bench::lay_out_preview_schedule();
  const std::string date = bench::days_ahead(364);
  const std::vector<std::string> preview = {self, "--once", "D0007", date};
  std::printf("manager Preview of D0007 on %s over %d records (365 daily runs), median of %d\n",
              date.c_str(), bench::kPreviewRecords, repetitions);
  const bench::Repeated alone = bench::measure_repeated(preview, repetitions);
  std::printf("  Preview  %8.3f s, %ld kB peak\n", alone.median_seconds, alone.max_rss_kb);
  std::fflush(stdout);
  if (floor.empty()) return 0;
  const std::vector<std::string> floor_args = {floor, "D0007", bench::days_ahead(0), "365"};
  // The floor shows what the Preview shows.
  bench::shell_ok("'" + self + "' --once D0007 " + date + " --title > preview.out 2> title.out");
  std::ifstream title("title.out");
  std::string line;
  std::getline(title, line);
  std::printf("  its title: %s\n", line.c_str());
  bench::shell_ok("'" + floor + "' D0007 " + bench::days_ahead(0) + " 365 > floor.out");
  bench::shell_ok("cmp preview.out floor.out >&2");
  std::vector<double> floors, ratios;
  for (int r = 0; r < repetitions; ++r) {
    const double f = bench::measure_ok(floor_args).seconds;
    const double p = bench::measure_ok(preview).seconds;
    floors.push_back(f);
    ratios.push_back(p / f);
  }
  std::printf("  floor    %8.4f s (the Preview over it: %.2fx, median of paired ratios)\n",
              bench::median(floors), bench::median(ratios));
  return 0;
}
