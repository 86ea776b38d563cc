// The record picker of Edit and Delete on a large data file: the time from
// calling it to its first screen, the time to show the last record (End),
// the time of a first-letter search that finds nothing (every line made
// once), and the peak memory of the process that opens it.
//
//   picker_bench [records] [repetitions]     (default 1000000 and 5)
//
// Writes the data file into a scratch directory, then starts itself once per
// repetition with `--open DIR`: that child opens the data file, opens the
// picker headless with a scripted key source (End, x, Esc) and exits. The
// peak memory is the child's own (wait4), beside that of a child that opens
// the data file and the kit but no picker.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/records_file.h"
#include "common/record.h"
#include "kit/key_source.h"
#include "kit/state.h"
#include "manager/record_picker.h"
#include "platform/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keys of the child, with the time each was asked for.
class TimedKeys : public kelpday::kit::KeySource {
 public:
  inline static const kelpday::kit::Key kKeys[] = {
      kelpday::kit::kKeyEnd, kelpday::kit::bios_char_key('x'), kelpday::kit::kKeyEsc};
  kelpday::kit::Event next() override {
    asked.push_back(Clock::now());
    return {.key = kKeys[std::min(asked.size(), std::size(kKeys)) - 1]};
  }
  void drop_typed_ahead() override {}
  std::vector<Clock::time_point> asked;
};

int open_picker(const char* dir, bool baseline) {
  if (::chdir(dir) != 0 || !kelpday::data_file_open_update()) return 1;
  kelpday::kit::kit_reset();
  TimedKeys keys;
  kelpday::kit::kit_state().keys = &keys;
  const Clock::time_point start = Clock::now();
  if (!baseline) kelpday::record_picker();
  std::ofstream result("RESULT");
  if (!baseline && keys.asked.size() != std::size(TimedKeys::kKeys)) return 1;
  Clock::time_point from = start;
  for (const Clock::time_point& t : keys.asked) {
    result << std::chrono::duration<double, std::milli>(t - from).count() << ' ';
    from = t;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelpday;
  if (argc >= 3 && std::string(argv[1]) == "--open") return open_picker(argv[2], argc > 3);
  const std::uint64_t records = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string self = bench::absolute_program("/proc/self/exe");
  testing::ScratchDir dir;
  bench::write_records("KELPDAY.DAT", records, bench::mixed_record);

  const bench::Measured base = bench::measure_ok({self, "--open", dir.path(), "--baseline"});
  std::vector<double> ms[3];
  long peak_kb = 0;
  for (int r = 0; r < repetitions; ++r) {
    const bench::Measured m = bench::measure_ok({self, "--open", dir.path()});
    peak_kb = std::max(peak_kb, m.max_rss_kb);
    std::ifstream result("RESULT");
    for (std::vector<double>& step : ms) {
      double t = 0;
      result >> t;
      step.push_back(t);
    }
  }
  std::printf("record picker, %llu records, on %s; median of %d\n",
              static_cast<unsigned long long>(records), bench::file_system_note(dir.path()).c_str(),
              repetitions);
  std::printf("  open to first screen:       %8.1f ms\n", bench::median(ms[0]));
  std::printf("  End to the last record:     %8.1f ms\n", bench::median(ms[1]));
  std::printf("  a letter no line begins:    %8.1f ms\n", bench::median(ms[2]));
  std::printf("  peak memory:                %8.1f MB (a process without the picker: %.1f MB)\n",
              static_cast<double>(peak_kb) / 1024, static_cast<double>(base.max_rss_kb) / 1024);
  return 0;
}
