// Fuzz target: one line of the import format. A line either is refused with
// a reason or gives a record whose export reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/record_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpday;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const JsonRecord record = record_from_json_line(line);
  if (!record.ok()) {
    if (record.error.empty()) std::abort();
    return 0;
  }
  const JsonRecord again = record_from_json_line(record_json_line(record.bytes));
  if (!again.ok() || again.bytes != record.bytes) std::abort();
  return 0;
}
