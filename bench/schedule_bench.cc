// The schedule run on schedules of due rotations, beside the least work a
// durable run could do and beside a shell script.
//
//   schedule_bench KELPDAY PER_FILE_FLOOR GROUP_COMMIT_FLOOR FSYNC_EACH_FLOOR [rotations...]
//
// For each size (default 200, 2000 and 20000 rotations, each of three 4 KB
// alternatives and two display files) it lays out a BBS in a scratch
// directory ($TMPDIR) and times, with the display files present and with
// an empty display directory:
//
//   kelpday --run        the run, every rotation due
//   group-commit floor   all temporary files written, one syncfs of their
//                        file system, renamed, one flush of the directory
//   fsync-each floor     the same with an fsync of each temporary file,
//                        back to back, in place of the syncfs
//   per-file floor       each file written, flushed and renamed in turn,
//                        one flush of the directory at the end
//   cp/mv script         cp to a temporary name and mv over, per file
//
// Each timing starts from the same files and data file, after a sync. It
// reports medians (repetitions: KELPDAY_BENCH_REPS, else 5 at 200 and below,
// 3 up to 2,000 and 1 above), the run's ratio to each reference, the empty
// directory against the full one, and the growth from the smallest size to
// the larger ones; then the run's peak memory, and its system calls per
// record when strace is there (counted on one more run). Above 20,000
// rotations only the run and the group-commit floor are timed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/records_file.h"
#include "platform/scratch_dir.h"

namespace {

using kelpday::bench::measure_ok;
using kelpday::bench::median;
using kelpday::bench::put_file;

constexpr std::size_t kScreenBytes = 4096;

std::string screen(std::size_t seed) {
  std::string s(kScreenBytes, ' ');
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>('!' + (i * 7 + seed) % 90);
  return s;
}

std::string name_of(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "R%05d", i);
  return name;
}

// The BBS in the current directory: KELPDAY.CFG, the data directory KDAT
// with the alternatives, the display directory DISP with the display files;
// the copies the run makes (COPIES) and the script that makes them (ops.sh).
// Returns the data file's bytes, which every timing starts from.
std::string lay_out(int rotations) {
  namespace fs = std::filesystem;
  fs::create_directory("DISP");
  fs::create_directory("KDAT");
  put_file("KELPDAY.CFG", kelpday::bench::config_bytes("DISP\\", "KDAT\\"));
  std::string data, copies, script = "set -e\n";
  for (int i = 0; i < rotations; ++i) {
    const std::string n = name_of(i);
    data += kelpday::bench::rotation_record(n);
    for (int a = 0; a < 3; ++a) {
      put_file("KDAT/" + n + ".C" + std::to_string(a), screen(i * 6 + a));
      put_file("KDAT/" + n + ".B" + std::to_string(a), screen(i * 6 + a + 3));
    }
    for (const char* ext : {"CLR", "BBS"}) {
      const std::string from = "KDAT/" + n + (ext[0] == 'C' ? ".C0" : ".B0");
      const std::string to = "DISP/" + n + "." + ext;
      copies += from + " " + to + "\n";
      script += "cp " + from + " " + to + ".new\nmv -f " + to + ".new " + to + "\n";
    }
  }
  put_file("COPIES", copies);
  put_file("ops.sh", script);
  return data;
}

void reset(const std::string& data, bool empty_display) {
  if (empty_display) {
    std::filesystem::remove_all("DISP");
    std::filesystem::create_directory("DISP");
  }
  put_file("KELPDAY.DAT", data);
  ::sync();
}

// The run rotated every record: the display files are the first alternatives.
void check_rotated(int rotations) {
  for (int i : {0, rotations - 1}) {
    const std::string n = name_of(i);
    for (const auto& [shown, prepared] : {std::pair{".CLR", ".C0"}, std::pair{".BBS", ".B0"}}) {
      std::FILE* f = std::fopen(("DISP/" + n + shown).c_str(), "rb");
      std::string got(kScreenBytes + 1, '\0');
      got.resize(f != nullptr ? std::fread(got.data(), 1, got.size(), f) : 0);
      if (f != nullptr) std::fclose(f);
      if (got != screen(static_cast<std::size_t>(i) * 6 + (prepared[1] == 'C' ? 0 : 3))) {
        std::fprintf(stderr, "schedule_bench: kelpday --run did not rotate %s%s\n", n.c_str(),
                     shown);
        std::exit(1);
      }
    }
  }
}

constexpr int kCommands = 5;
constexpr int kAllUpTo = 20000;

struct Times {
  double run = 0, group = 0, fsync_each = 0, per_file = 0, script = 0;
  long run_rss_kb = 0;  // the largest of the run's repetitions
};

Times time_all(const std::vector<std::string> (&commands)[kCommands], const std::string& data,
               bool empty_display, int repetitions, int rotations) {
  std::vector<double> t[kCommands];
  long rss = 0;
  // Above 20,000 rotations the slow references (minutes each) are left out.
  const int timed = rotations > kAllUpTo ? 2 : kCommands;
  for (int r = 0; r < repetitions; ++r) {
    for (int c = 0; c < timed; ++c) {
      reset(data, empty_display);
      const kelpday::bench::Measured m = measure_ok(commands[c]);
      t[c].push_back(m.seconds);
      if (c == 0) rss = std::max(rss, m.max_rss_kb);
      if (c == 0 && r == 0) check_rotated(rotations);
    }
  }
  return {median(t[0]), median(t[1]), median(t[2]), median(t[3]), median(t[4]), rss};
}

// The system calls of one run (strace -f -c), or -1 without strace.
long count_calls(const std::string& kelpday, const std::string& data) {
  reset(data, false);
  const kelpday::bench::Measured m = kelpday::bench::measure(
      {"strace", "-f", "-c", "-o", "calls.txt", kelpday, "--run"}, kelpday::bench::Output::kSilent);
  if (m.status != 0) return -1;
  std::FILE* f = std::fopen("calls.txt", "r");
  if (f == nullptr) return -1;
  long total = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    double percent = 0, seconds = 0;
    long usecs = 0, calls = 0;
    char name[64];
    if (std::sscanf(line, "%lf %lf %ld %ld %*s %63s", &percent, &seconds, &usecs, &calls, name) ==
            5 ||
        std::sscanf(line, "%lf %lf %ld %ld %63s", &percent, &seconds, &usecs, &calls, name) == 5) {
      if (std::string(name) == "total") total = calls;
    }
  }
  std::fclose(f);
  return total;
}

int repetitions_for(int rotations) {
  if (const char* reps = std::getenv("KELPDAY_BENCH_REPS")) return std::max(1, std::atoi(reps));
  return rotations <= 200 ? 5 : rotations <= 2000 ? 3 : 1;
}

void print_header(const char* title) {
  std::printf("%s\n%9s %10s %10s %10s %10s %10s   %9s %9s %9s %9s\n", title, "rotations", "run",
              "group", "fsync-each", "per-file", "cp/mv", "run/group", "run/fsync", "run/file",
              "cp/mv/run");
}

void print_row(int rotations, const Times& t) {
  if (t.script == 0) {  // the slow references left out
    std::printf("%9d %8.3f s %8.3f s %10s %10s %10s   %8.2fx %9s %9s %9s\n", rotations, t.run,
                t.group, "-", "-", "-", t.run / t.group, "-", "-", "-");
  } else {
    std::printf("%9d %8.3f s %8.3f s %8.3f s %8.3f s %8.3f s   %8.2fx %8.2fx %8.2fx %8.1fx\n",
                rotations, t.run, t.group, t.fsync_each, t.per_file, t.script, t.run / t.group,
                t.run / t.fsync_each, t.run / t.per_file, t.script / t.run);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: schedule_bench KELPDAY PER_FILE_FLOOR GROUP_COMMIT_FLOOR "
                 "FSYNC_EACH_FLOOR [rotations...]\n");
    return 64;
  }
  const std::string kelpday = kelpday::bench::absolute_program(argv[1]);
  const std::string per_file = kelpday::bench::absolute_program(argv[2]);
  const std::string group = kelpday::bench::absolute_program(argv[3]);
  const std::string fsync_each = kelpday::bench::absolute_program(argv[4]);
  std::vector<int> sizes;
  for (int i = 5; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {200, 2000, 20000};
  const std::vector<std::string> commands[kCommands] = {{kelpday, "--run"},
                                                        {group, "COPIES"},
                                                        {fsync_each, "COPIES"},
                                                        {per_file, "COPIES"},
                                                        {"/bin/sh", "ops.sh"}};

  std::vector<Times> present, empty;
  std::vector<long> calls;
  for (int rotations : sizes) {
    kelpday::testing::ScratchDir dir;
    if (present.empty()) {
      std::printf(
          "schedule run: due rotations of 4 KB files, two display files each\n"
          "on %s; medians; run/x is the run's time over x's\n\n",
          kelpday::bench::file_system_note(dir.path()).c_str());
      print_header("display files present");
    }
    const std::string data = lay_out(rotations);
    const int repetitions = repetitions_for(rotations);
    present.push_back(time_all(commands, data, false, repetitions, rotations));
    empty.push_back(time_all(commands, data, true, repetitions, rotations));
    calls.push_back(count_calls(kelpday, data));
    print_row(rotations, present.back());
  }
  print_header("\nempty display directory");
  for (std::size_t i = 0; i < sizes.size(); ++i) print_row(sizes[i], empty[i]);
  std::printf("\nempty directory / files present (run):");
  for (std::size_t i = 0; i < sizes.size(); ++i)
    std::printf("  %d: %.2fx", sizes[i], empty[i].run / present[i].run);
  std::printf("\n");
  for (std::size_t i = 1; i < sizes.size() && sizes[i] <= kAllUpTo; ++i) {
    std::printf(
        "growth %d -> %d rotations (x%d is linear): run x%.1f, group floor x%.1f, "
        "per-file floor x%.1f\n",
        sizes[i - 1], sizes[i], sizes[i] / std::max(1, sizes[i - 1]),
        present[i].run / present[i - 1].run, present[i].group / present[i - 1].group,
        present[i].per_file / present[i - 1].per_file);
  }
  std::printf("\nthe run's peak memory (files present):");
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::printf("  %d: %.1f MB", sizes[i], static_cast<double>(present[i].run_rss_kb) / 1024);
  }
  std::printf("\nthe run's system calls per record (strace -f -c):");
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (calls[i] < 0) {
      std::printf("  %d: no strace", sizes[i]);
    } else {
      std::printf("  %d: %.1f", sizes[i], static_cast<double>(calls[i]) / sizes[i]);
    }
  }
  std::printf("\n");
  return 0;
}
