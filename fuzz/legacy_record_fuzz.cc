// Fuzz target: the previous release's schedule, 70-byte legacy records, as
// kdycvt reads and converts them. Each record decodes and encodes back to
// the same bytes; its conversion writes at most two records, and the names
// it carries over are the legacy ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/base_name.h"
#include "tools/convert/legacy_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpday;
  ScheduleRecord current;
  for (std::size_t at = 0; at + kLegacyRecordSize <= size; at += kLegacyRecordSize) {
    const LegacyScheduleRecord legacy = decode_legacy(data + at);
    const auto bytes = encode_legacy(legacy);
    for (std::size_t i = 0; i < kLegacyRecordSize; ++i) {
      if (bytes[i] != data[at + i]) std::abort();
    }
    if (legacy_path_text(legacy).size() > kLegacyPathField) std::abort();
    (void)is_safe_base_name(name_text(legacy.display_name));
    (void)is_safe_base_name(name_text(legacy.source_name));
    int written = 0;
    const int said = convert_legacy(legacy, current, [&] {
      ++written;
      if (current.display_name != legacy.display_name) std::abort();
      (void)encode_record(current);
    });
    if (said != written || written > 2) std::abort();
  }
  return 0;
}
