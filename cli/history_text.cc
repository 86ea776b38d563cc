#include "cli/history_text.h"

#include "common/history_lines.h"
#include "common/history_text.h"

namespace kelpday {

HistoryRead write_history_text(const std::optional<CivilDate>& since,
                               const std::optional<CivilDate>& until, CheckedOutput& output) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::string block;
  block.reserve(kBlock + 2 * kHistoryLineMaxBytes);
  HistoryLines lines(since, until);
  for (std::string_view line; lines.next(line);) {
    if (!append_history_text(block, line)) lines.pass_over();
    if (block.size() >= kBlock) {
      output.write(block);
      block.clear();
    }
  }
  output.write(block);
  return lines.done();
}

}  // namespace kelpday
