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
    std::uint16_t mode = 0, arg = 0, last_or_month = 0, day = 0;
    if (kind == 1) {
      mode = static_cast<std::uint16_t>(pick(3));
      arg = static_cast<std::uint16_t>(mode == 1 ? 1 + pick(14) : pick(7));
      last_or_month = static_cast<std::uint16_t>(13800 + pick(100));
      for (int a = 0; a < 3; ++a) {
        for (const char* ext : {".C", ".B"}) {
          if (pick(10) != 0) put_file("KDAT/" + n + ext + std::to_string(a), n);
        }
      }
    } else {
      last_or_month = static_cast<std::uint16_t>(1 + pick(12));
      day = static_cast<std::uint16_t>(1 + pick(28));
      if (kind != 4) {
        for (const char* ext : {".CLR", ".BBS"}) {
          if (pick(10) != 0) put_file("KDAT/" + n + ext, n);
        }
      }
    }
    put_file("DISP/" + n + ".BBS", n);
    data += field(n, 9) + field(n, 9) + u16(static_cast<std::uint16_t>(kind)) + u16(mode) +
            u16(arg) + u16(last_or_month) + u16(day) +
            u16(static_cast<std::uint16_t>(pick(4) == 0)) + u16(3) + u16(0);
  }
  put_file("KELPDAY.DAT", data);
}

}  // namespace kelpday::bench
