#include "bench/floor_schedule.h"

#include <cstdio>
#include <cstring>

namespace kelpday::bench {
namespace {

constexpr std::size_t kRecord = 34;

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::string trimmed(const unsigned char* field) {
  std::size_t n = strnlen(reinterpret_cast<const char*>(field), 9);
  while (n > 0 && field[n - 1] == ' ') --n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

}  // namespace

std::vector<unsigned char> read_whole_file(const char* name) {
  std::vector<unsigned char> bytes;
  std::FILE* f = std::fopen(name, "rb");
  if (f == nullptr) return bytes;
  unsigned char block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, f)) > 0;) {
    bytes.insert(bytes.end(), block, block + got);
  }
  std::fclose(f);
  return bytes;
}

std::vector<FloorRecord> read_floor_records() {
  const std::vector<unsigned char> data = read_whole_file("KELPDAY.DAT");
  std::vector<FloorRecord> recs(data.size() / kRecord);
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const unsigned char* p = data.data() + i * kRecord;
    FloorRecord& r = recs[i];
    r.display = trimmed(p);
    r.source = trimmed(p + 9);
    r.kind = u16(p + 18);
    r.mode = u16(p + 20);
    r.arg = u16(p + 22);
    r.last = u16(p + 24);
    r.day = u16(p + 26);
    r.bbs = u16(p + 28);
    r.count = u16(p + 30);
    r.next = u16(p + 32);
  }
  return recs;
}

std::string configured_directory(std::size_t offset) {
  const std::vector<unsigned char> cfg = read_whole_file("KELPDAY.CFG");
  std::string dir;
  for (std::size_t i = offset; i < cfg.size() && i < offset + 61 && cfg[i] != 0; ++i) {
    dir += cfg[i] == '\\' ? '/' : static_cast<char>(cfg[i]);
  }
  return dir.empty() ? "./" : dir;
}

long days_from_civil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

void civil_from_days(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

}  // namespace kelpday::bench
