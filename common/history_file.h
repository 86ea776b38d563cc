// The history "KELPDAY.HIS" in the system directory: a dated line for every
// change that a run, a catch-up, the manager's Rotate, an import, the packer
// or the converter made, and a line of totals for each of them, so that a
// sysop can tell what callers saw on a day and whether a run went well.
// The history is this port's own file; the DOS programs never see it. Its
// lines are those of history_line.h; history_writer.h appends them.
//
// This module is the file: how it is opened, read and pruned.
// - It is used only as a regular file of one name: a KELPDAY.HIS that is a
//   symbolic link, a file of several names (hard links), a FIFO, a device
//   or a directory is refused with a reason that says which, by the writer
//   and by the reader alike (opened without following a link and without
//   waiting on a FIFO, then checked on the descriptor).
// - The file is whole lines, and at the end at most one cut last line that a
//   crash left: no longer than kHistoryLineMaxBytes and made of the bytes of
//   a line. The reader passes over it; the next writer cuts it off. A
//   longer tail without a line end, or one of other bytes, is not the
//   history's: the writer leaves it, starts its lines after a line end of
//   its own and warns.
// - It is bounded: when its first line is kHistoryPruneDays days old, or
//   the lines to be written would take it past kHistoryMaxBytes, it is
//   rewritten (through a temporary file, renamed into place) with the lines
//   of the last kHistoryKeepDays days, no more than kHistoryPrunedBytes of
//   them, the newest kept. Pruning reads and copies in blocks: its memory
//   does not grow with the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/history_line.h"
#include "platform/file.h"

namespace kelpday {

constexpr const char* kHistoryFileName = "KELPDAY.HIS";
constexpr int kHistoryKeepDays = 400;
constexpr int kHistoryPruneDays = 430;
constexpr std::uint64_t kHistoryMaxBytes = 64ull << 20;
constexpr std::uint64_t kHistoryPrunedBytes = 48ull << 20;

// Opens KELPDAY.HIS by the rule above in a mode of File::open ("rb", "rb+",
// "wb+x"); false with file.failure() saying why.
bool open_history_file(File& file, const char* mode);

// Where the lines of an open history end: the size of the file without a
// cut last line (see above), and whether what follows the last line end is
// left in place (a tail that is not the history's).
struct HistoryEnd {
  std::uint64_t whole = 0;    // the file's bytes to keep
  bool foreign_tail = false;  // they end in bytes after the last line end
};
// nullopt on a read error (file.failure() says why).
std::optional<HistoryEnd> find_history_end(File& file, std::uint64_t size);

// Whether an open history of `size` bytes whose lines end at `whole` is due
// for pruning today, before `adding` more bytes are written.
bool history_prune_due(File& file, std::uint64_t whole, std::uint64_t adding,
                       const CivilDate& today);

// The offset of the first line a prune keeps of a file's first `end` bytes
// (see above); nullopt on a read error.
std::optional<std::uint64_t> history_prune_start(File& file, std::uint64_t end,
                                                 const CivilDate& today);

// Rewrites the open history: its lines from history_prune_start on, then
// `then` (whole lines, after a line end added when the kept bytes lack
// one), into a temporary file flushed and renamed over KELPDAY.HIS, the
// directory flushed. false with `failure` set when it cannot; the history
// is then as it was.
bool prune_history(File& file, std::uint64_t end, const CivilDate& today, std::string_view then,
                   IoFailure& failure);

struct HistoryRead {
  bool present = false;           // the file is there
  std::string problem;            // it could not be read: why ("NAME: reason")
  std::uint64_t passed_over = 0;  // lines that are cut or not in the format
};

// Tells `sink` every whole entry whose date is from `since` to `until` (both
// included; nullopt: no bound), in file order (see history_lines.h).
HistoryRead read_history(const std::optional<CivilDate>& since,
                         const std::optional<CivilDate>& until,
                         const std::function<void(const HistoryEntry&)>& sink);

}  // namespace kelpday
