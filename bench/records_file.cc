#include "bench/records_file.h"

#include <cstdio>
#include <cstdlib>

#include "tests/tools/records.h"

namespace kelpday::bench {
namespace {

using testing::field;
using testing::u16;

std::string record(const std::string& display, const std::string& source, std::uint16_t kind,
                   std::uint16_t mode, std::uint16_t arg, std::uint16_t last_or_month,
                   std::uint16_t day) {
  return field(display, 9) + field(source, 9) + u16(kind) + u16(mode) + u16(arg) +
         u16(last_or_month) + u16(day) + u16(0) + u16(3) + u16(0);
}

}  // namespace

std::string mixed_record(std::uint64_t i) {
  if (i % 8 == 7) return deleted_record(i);
  const std::string name = "PAGE" + std::to_string(i % 10000);
  const auto n = static_cast<std::uint16_t>(i % 65536);
  const auto month = static_cast<std::uint16_t>(n % 12 + 1);
  const auto day = static_cast<std::uint16_t>(n % 28 + 1);
  switch (i % 6) {
    case 0:
      return record(name, name, 1, 1, static_cast<std::uint16_t>(n % 30 + 1), n, 0);
    case 1:
      return record(name, name, 1, 2, static_cast<std::uint16_t>(n % 7), 0, 0);
    case 2:
      return record(name, name, 1, 0, 0, 0, 0);
    case 3:
      return record(name, name, 2, 0, 0, month, day);
    case 4:
      return record(name, name, 3, 0, 0, month, day);
    default:
      return record(name, name, 4, 0, 0, month, day);
  }
}

std::string deleted_record(std::uint64_t i) {
  return record("deleted", "OLD" + std::to_string(i % 10000), 0, 0, 0, 3, 7);
}

std::string rotation_record(const std::string& name) { return record(name, name, 1, 0, 0, 0, 0); }

void write_records(const std::string& path, std::uint64_t count,
                   const std::function<std::string(std::uint64_t)>& make) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::string chunk;
  for (std::uint64_t i = 0; i < count; ++i) {
    chunk += make(i);
    // A chunk goes out once it reaches 1 MiB, and the last index forces out the remainder. With a
    // count of 0 the loop never runs and the file stays empty.
    if (chunk.size() >= (1u << 20) || i + 1 == count) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size()) std::exit(1);
      chunk.clear();
    }
  }
  // Closing writes what stdio still buffers, so a full disk may show up only here.
  if (std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

std::string config_bytes(const std::string& display_dir, const std::string& data_dir) {
  return field(display_dir, 61) + field(data_dir, 61) + u16(1);
}

}  // namespace kelpday::bench
