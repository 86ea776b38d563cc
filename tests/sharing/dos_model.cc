#include "tests/sharing/dos_model.h"

#include <chrono>

namespace kelpday::testing {
namespace {

constexpr std::size_t kSize = 34;
constexpr std::size_t kKind = 18, kMode = 20, kArg = 22, kStamp = 24, kBbsOnly = 28, kCount = 30,
                      kNext = 32;

}  // namespace

ModelDate model_date_of(long number) {
  using namespace std::chrono;
  const sys_days d{days(number)};
  const year_month_day ymd(d);
  const sys_days first = sys_days(ymd.year() / January / 1);
  return {static_cast<int>(ymd.year()),
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())),
          static_cast<int>((d - first).count()),
          static_cast<int>(weekday(d).c_encoding()),
          number};
}

ModelDate model_date(int year, int month, int day) {
  using namespace std::chrono;
  const sys_days d = sys_days(std::chrono::year(year) / month / day);
  return model_date_of(d.time_since_epoch().count());
}

std::uint16_t dos_stamp(const ModelDate& date) {
  return static_cast<std::uint16_t>(date.year - 1900 - 90 + date.yday);
}

std::uint16_t field(const std::string& data, std::size_t record, std::size_t offset) {
  const std::size_t at = record * kSize + offset;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(data[at]) |
                                    (static_cast<unsigned char>(data[at + 1]) << 8));
}

void set_field(std::string& data, std::size_t record, std::size_t offset, std::uint16_t value) {
  const std::size_t at = record * kSize + offset;
  data[at] = static_cast<char>(value & 0xFF);
  data[at + 1] = static_cast<char>(value >> 8);
}

std::string record_name(const std::string& data, std::size_t record, std::size_t offset) {
  const std::string bytes = data.substr(record * kSize + offset, 9);
  return bytes.substr(0, bytes.find('\0'));
}

void rotate(Side& side, std::size_t i, std::uint16_t stamp) {
  const std::string display = record_name(side.data, i, 0);
  const std::string source = record_name(side.data, i, 9);
  const std::uint16_t n = field(side.data, i, kNext);
  if (field(side.data, i, kBbsOnly) == 0) {
    side.display[display + ".CLR"] = source + ".C" + std::to_string(n);
  }
  side.display[display + ".BBS"] = source + ".B" + std::to_string(n);
  const auto next = static_cast<std::uint16_t>(n + 1);
  const auto last = static_cast<std::uint16_t>(field(side.data, i, kCount) - 1);
  set_field(side.data, i, kNext, next > 2 || next > last ? 0 : next);
  if (field(side.data, i, kMode) == 1) set_field(side.data, i, kStamp, stamp);
}

std::vector<std::size_t> dos_run(Side& side, const ModelDate& date) {
  std::vector<std::size_t> rotated;
  const std::uint16_t today = dos_stamp(date);
  for (std::size_t i = 0; (i + 1) * kSize <= side.data.size(); ++i) {
    if (field(side.data, i, kKind) != 1) continue;
    const std::uint16_t mode = field(side.data, i, kMode);
    const std::uint16_t arg = field(side.data, i, kArg);
    bool due = true;
    if (mode == 1) {
      due = static_cast<std::uint16_t>(field(side.data, i, kStamp) + arg) <= today;
    } else if (mode == 2) {
      due = date.weekday == arg;
    }
    if (!due) continue;
    rotate(side, i, today);
    rotated.push_back(i);
  }
  return rotated;
}

}  // namespace kelpday::testing
