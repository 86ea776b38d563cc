#include "bench/preview_schedule.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>

#include "bench/measure.h"
#include "bench/mixed_schedule.h"
#include "tests/tools/records.h"

namespace kelpday::bench {
namespace {

using kelpday::testing::field;
using kelpday::testing::u16;

constexpr int kDisplayNames = 400;

}  // namespace

void lay_out_preview_schedule() {
  std::mt19937 rng(20261225);
  std::system("mkdir -p DISP KDAT");
  put_file("KELPDAY.CFG", field("DISP\\", 61) + field("KDAT\\", 61) + u16(1));
  std::string data;
  for (int i = 0; i < kPreviewRecords; ++i) {
    char display[16], source[16];
    // Deletes take display files of their own, so that the ones shown stay.
    std::snprintf(display, sizeof display, i % 4 == 3 ? "E%04d" : "D%04d", i / 4 % kDisplayNames);
    std::snprintf(source, sizeof source, "P%05d", i);
    const std::string s = source;
    const int kind = i % 4 + 1;
    const MixedTiming t = lay_out_mixed_record(kind, s, rng);
    data += field(display, 9) + field(s, 9) + u16(static_cast<std::uint16_t>(kind)) + u16(t.mode) +
            u16(t.arg) + u16(t.last_or_month) + u16(t.day) + u16(0) + u16(3) + u16(0);
  }
  for (int d = 0; d < kDisplayNames; ++d) {
    char name[16];
    std::snprintf(name, sizeof name, "DISP/D%04d.CLR", d);
    put_file(name, "as it is");
  }
  put_file("KELPDAY.DAT", data);
}

std::string days_ahead(long days) {
  std::time_t t = std::time(nullptr) + days * 86400;
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace kelpday::bench
