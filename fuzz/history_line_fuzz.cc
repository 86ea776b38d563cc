// Fuzz target: one line of the history (KELPDAY.HIS). A line either is not
// a line of the history or gives an entry whose line reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/history_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kelpday;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::optional<HistoryEntry> entry = parse_history_line(line);
  if (!entry) return 0;
  const std::string again = format_history_line(*entry);
  if (again.size() < 2 || again.substr(again.size() - 2) != "\r\n") std::abort();
  const std::optional<HistoryEntry> back =
      parse_history_line(std::string_view(again).substr(0, again.size() - 2));
  if (!back || format_history_line(*back) != again) std::abort();
  return 0;
}
