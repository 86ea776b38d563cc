#include "manager/record_picker.h"

#include "common/record.h"
#include "kit/picklist.h"
#include "kit/window.h"
#include "manager/record_summary.h"

namespace kelpday {

std::int64_t picked_index = -1;

std::vector<std::string> record_picker_lines() {
  std::vector<std::string> lines;
  const std::uint64_t count = record_count();
  lines.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    // A failed read shows what the buffer holds.
    record_read(i);
    lines.push_back(picker_line(i, current_record));
  }
  return lines;
}

void record_picker() {
  picked_index = -1;
  std::vector<std::string> lines = record_picker_lines();
  if (lines.empty()) return;
  kit::PickList list{.top = 1,
                     .left = 28,
                     .bottom = 22,
                     .right = -1,
                     .border = 2,
                     .border_attr = 0x71,
                     .attr = 0x17,
                     .bar_attr = 0x71,
                     .entries = std::move(lines),
                     .start = 1,
                     .open_action = [] { kit::window_shadow(); }};
  const int chosen = kit::pick_list(list);
  picked_index = chosen >= 0 ? chosen : -1;
}

}  // namespace kelpday
