#include "bench/mixed_schedule.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/measure.h"
#include "tests/tools/records.h"

namespace kelpday::bench {
namespace {

using kelpday::testing::field;
using kelpday::testing::u16;

}  // namespace

MixedTiming lay_out_mixed_record(int kind, const std::string& source, std::mt19937& rng) {
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  MixedTiming t;
  if (kind == 1) {
    t.mode = static_cast<std::uint16_t>(pick(3));
    t.arg = static_cast<std::uint16_t>(t.mode == 1 ? 1 + pick(14) : pick(7));
    t.last_or_month = static_cast<std::uint16_t>(13800 + pick(100));
    for (int a = 0; a < 3; ++a) {
      for (const char* ext : {".C", ".B"}) {
        if (pick(10) != 0) put_file("KDAT/" + source + ext + std::to_string(a), source);
      }
    }
  } else {
    t.last_or_month = static_cast<std::uint16_t>(1 + pick(12));
    t.day = static_cast<std::uint16_t>(1 + pick(28));
    if (kind != 4) {
      for (const char* ext : {".CLR", ".BBS"}) {
        if (pick(10) != 0) put_file("KDAT/" + source + ext, source);
      }
    }
  }
  return t;
}

void lay_out_mixed_schedule(int records) {
  std::mt19937 rng(20271225);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  if (std::system("mkdir -p DISP KDAT") != 0) std::abort();
  put_file("KELPDAY.CFG", field("DISP\\", 61) + field("KDAT\\", 61) + u16(1));
  std::string data;
  for (int i = 0; i < records; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%05d", i);
    const std::string n = name;
    const int kind = i % 4 + 1;
    const MixedTiming t = lay_out_mixed_record(kind, n, rng);
    put_file("DISP/" + n + ".BBS", n);
    data += field(n, 9) + field(n, 9) + u16(static_cast<std::uint16_t>(kind)) + u16(t.mode) +
            u16(t.arg) + u16(t.last_or_month) + u16(t.day) +
            u16(static_cast<std::uint16_t>(pick(4) == 0)) + u16(3) + u16(0);
  }
  put_file("KELPDAY.DAT", data);
}

}  // namespace kelpday::bench
