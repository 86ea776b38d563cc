// Fuzz target: the data file KELPDAY.DAT as the programs read it, record by
// record. Every 34 bytes decode to a record that encodes back to the same
// bytes, and its names come out within their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/base_name.h"
#include "common/record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpday;
  for (std::size_t at = 0; at + kRecordSize <= size; at += kRecordSize) {
    const ScheduleRecord r = decode_record(data + at);
    const auto bytes = encode_record(r);
    for (std::size_t i = 0; i < kRecordSize; ++i) {
      if (bytes[i] != data[at + i]) std::abort();
    }
    for (const NameField* field : {&r.display_name, &r.source_name}) {
      const std::string name = name_text(*field);
      if (name.size() > kNameField) std::abort();
      (void)is_safe_base_name(name);
      NameField copy = *field;
      set_name_text(copy, name);
      if (name_text(copy) != name.substr(0, kNameField - 1)) std::abort();
    }
  }
  return 0;
}
