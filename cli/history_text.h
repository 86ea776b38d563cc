// The text of `kelpday --history` made straight from the history's stored
// lines (common/history_text.h), without making an entry of each: the same
// bytes as history_text_line(*parse_history_line(line)), in a fraction of
// the time, for a history of hundreds of thousands of lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/checked_output.h"
#include "common/history_file.h"
#include "common/history_text.h"

namespace kelpday {

// Writes the text lines of the days from `since` to `until` to `output` in
// large blocks; the lines not in the format are counted as passed over.
HistoryRead write_history_text(const std::optional<CivilDate>& since,
                               const std::optional<CivilDate>& until, CheckedOutput& output);

}  // namespace kelpday
