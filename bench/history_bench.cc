// The history of a year of daily runs of 2,000 records: `kelpday --history`
// (text, --json, and --since the last 30 days) over it, output to
// /dev/null, and what one run's lines cost to append to it.
//
//   history_bench KELPDAY_BINARY [repetitions [HISTORY_FLOOR]]   (default 5)
//
// The floor (history_floor.cc) is a plain loop that reads the file and
// writes the same text lines; its lines are checked against kelpday's
// and the text's time is given over the floor's as a median of paired
// ratios. For the last 30 days the floor reads a file that holds their
// lines alone: what printing those lines costs, without finding them.
//
// The history is written by the history's own writer, a day at a time with
// the time of that day: each record is a rotation every 4 days (a quarter
// of them turn each day, two display files each) and every 50th turn fails,
// then the run's totals. That is 1,001 lines a day, 365,365 in all.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "common/history_writer.h"
#include "platform/scratch_dir.h"

namespace {

constexpr int kRecords = 2000;
constexpr int kDays = 365;

kelpday::HistoryTime day_time(const std::tm& first, int d) {
  std::tm t = first;
  t.tm_mday += d;
  t.tm_hour = 0;
  t.tm_min = 5;
  t.tm_sec = 0;
  ::timegm(&t);
  return {kelpday::make_date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), 0, 5, 0};
}

// One day's run in the history.
void add_day(kelpday::HistoryWriter& w, const std::string& day, int d) {
  std::uint64_t changed = 0;
  std::uint64_t failed = 0;
  for (int i = 0; i < kRecords; ++i) {
    if ((i + d) % 4 != 0) continue;
    char name[16];
    std::snprintf(name, sizeof name, "R%04d", i);
    const bool fails = (i / 4 + d) % 50 == 0;
    for (const char* ext : {"CLR", "BBS"}) {
      kelpday::HistoryEntry e;
      e.day = day;
      e.record = static_cast<std::uint64_t>(i);
      e.name = name;
      e.action = "rotate";
      e.from = std::string("KDAT\\") + name + "." + ext[0] + std::to_string(d % 3);
      e.to = std::string("DISP\\") + name + "." + ext;
      if (fails && ext[0] == 'B') {
        e.result = "failed";
        e.reason = e.from + ": No such file or directory";
      }
      w.add(std::move(e));
    }
    ++(fails ? failed : changed);
  }
  kelpday::HistoryEntry total;
  total.type = kelpday::HistoryType::total;
  total.day = day;
  total.records = changed + failed;
  total.changed = changed;
  total.failed = failed;
  total.result = failed > 0 ? "failed" : "ok";
  w.add(std::move(total));
  w.flush();
}

// The lines from the first one dated `since` or later, in a file of their
// own.
void write_month(const char* since) {
  std::FILE* in = std::fopen(kelpday::kHistoryFileName, "rb");
  std::FILE* out = std::fopen("MONTH.HIS", "wb");
  if (in == nullptr || out == nullptr) std::exit(1);
  char line[8192];
  bool on = false;
  while (std::fgets(line, sizeof line, in) != nullptr) {
    on = on || std::strncmp(line, since, 10) >= 0;
    if (on) std::fputs(line, out);
  }
  std::fclose(in);
  if (std::fclose(out) != 0) std::exit(1);
}

std::string output_of(const std::vector<std::string>& args, const char* file) {
  std::string command = "exec";
  for (const std::string& a : args) command += " '" + a + "'";
  kelpday::bench::shell_ok(command + " > " + file);
  std::FILE* f = std::fopen(file, "rb");
  std::string text;
  char block[1 << 16];
  for (std::size_t n; f != nullptr && (n = std::fread(block, 1, sizeof block, f)) > 0;)
    text.append(block, n);
  if (f != nullptr) std::fclose(f);
  return text;
}

// The text and the last 30 days beside the floor, in paired rounds.
int paired_with_floor(const std::string& floor, const std::vector<std::string>& text,
                      const std::vector<std::string>& month, const char* since, int repetitions) {
  using kelpday::bench::measure_ok;
  using kelpday::bench::median;
  write_month(since);
  const struct {
    const char* label;
    std::vector<std::string> kelpday, floor;
  } pairs[] = {{"text", text, {floor, kelpday::kHistoryFileName}},
               {"30 days", month, {floor, "MONTH.HIS"}}};
  for (const auto& p : pairs) {
    if (output_of(p.kelpday, "kelpday.out") != output_of(p.floor, "floor.out")) {
      std::fprintf(stderr, "history_bench: the floor's %s lines differ from kelpday's\n", p.label);
      return 1;
    }
    std::vector<double> a, f, ratios;
    for (int r = 0; r < repetitions; ++r) {
      const double kelpday_s = measure_ok(p.kelpday).seconds;
      const double floor_s = measure_ok(p.floor).seconds;
      a.push_back(kelpday_s);
      f.push_back(floor_s);
      ratios.push_back(kelpday_s / floor_s);
    }
    std::printf("  %-8s %8.4f s beside the floor's %8.4f s: %.2fx (median of paired ratios)\n",
                p.label, median(a), median(f), median(ratios));
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelpday;
  if (argc < 2) {
    std::fprintf(stderr, "usage: history_bench KELPDAY_BINARY [repetitions [HISTORY_FLOOR]]\n");
    return 64;
  }
  const std::string kelpday = bench::absolute_program(argv[1]);
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  testing::ScratchDir dir;
  // The year ends today.
  const std::time_t now = std::time(nullptr) - static_cast<std::time_t>(kDays - 1) * 86400;
  std::tm first{};
  localtime_r(&now, &first);
  for (int d = 0; d < kDays - 1; ++d) {
    const HistoryTime t = day_time(first, d);
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", t.date.year, t.date.month, t.date.day);
    HistoryWriter w(
        "run",
        [](const std::string& m) {
          std::fprintf(stderr, "history_bench: %s\n", m.c_str());
          std::exit(1);
        },
        [t] { return t; });
    add_day(w, day, d);
  }
  // The last day's run, timed as a run appends it.
  const HistoryTime last = day_time(first, kDays - 1);
  char day[16];
  std::snprintf(day, sizeof day, "%04d-%02d-%02d", last.date.year, last.date.month, last.date.day);
  const auto start = std::chrono::steady_clock::now();
  {
    HistoryWriter w("run", nullptr, [last] { return last; });
    add_day(w, day, kDays - 1);
  }
  const double append =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::uint64_t bytes = std::filesystem::file_size(kHistoryFileName);
  std::printf(
      "kelpday --history over %d daily runs of %d records: %d lines, %.1f MB, median of %d\n",
      kDays, kRecords, kDays * 1001, static_cast<double>(bytes) / 1e6, repetitions);
  std::printf("  append one run's 1,001 lines: %.1f ms\n", append * 1000);

  const HistoryTime month = day_time(first, kDays - 30);
  char since[16];
  std::snprintf(since, sizeof since, "%04d-%02d-%02d", month.date.year, month.date.month,
                month.date.day);
  const std::vector<std::pair<const char*, std::vector<std::string>>> forms = {
      {"text", {kelpday, "--history"}},
      {"json", {kelpday, "--history", "--json"}},
      {"30 days", {kelpday, "--history", "--since", since}},
  };
  for (const auto& [label, args] : forms) {
    std::vector<double> times;
    long rss = 0;
    for (int r = 0; r < repetitions; ++r) {
      const bench::Measured m = bench::measure_ok(args);
      times.push_back(m.seconds);
      rss = std::max(rss, m.max_rss_kb);
    }
    std::printf("  %-8s %8.3f s, %ld kB peak\n", label, bench::median(times), rss);
    std::fflush(stdout);
  }
  if (argc > 3) {
    return paired_with_floor(bench::absolute_program(argv[3]), forms[0].second, forms[2].second,
                             since, repetitions);
  }
  return 0;
}
