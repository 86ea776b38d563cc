// KELPDAY.RUN as a file: read whole and replaced whole, the one way every
// writer of it goes (the run's date and catch-up mark, commit/run_state.h;
// the digests other writers keep current, left_records.h). It is a file of
// the system's own: read only as one name, through no link of another
// user's to a file not theirs; replaced through a temporary file flushed to
// disk, so it is always one whole version. Its writers hold the schedule
// lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/io_failure.h"

namespace kelpday {

constexpr const char* kRunStateFileName = "KELPDAY.RUN";

// The whole file; nullopt when there is none. A failure when it cannot be
// read (a name that cannot be used, a refused link, an I/O error), EFBIG
// when it is larger than any run state grows.
IoResult<std::optional<std::string>> read_run_state_text();

// Replaces the file with `text`.
IoResult<> replace_run_state_text(std::string_view text);

}  // namespace kelpday
