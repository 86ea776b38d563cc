// The stored lines of the history (KELPDAY.HIS, history_file.h) reached by
// where they are in the file, from either end: the line that starts at an
// offset and the line before one. A window that pages through the history
// newest first reads with it only the lines it shows, never the file from
// its start: its memory is one block and the line given, however long the
// history.
//
//   HistoryCursor cursor;
//   if (!cursor.open()) ... cursor.present(), cursor.problem();
//   for (auto l = cursor.line_before(cursor.end()); l; l = cursor.line_before(l->start))
//     use(l->text);                                      // newest first
//
// A cut last line (history_file.h) is not one of the lines: end() is where
// the whole lines end. Lines longer than any a writer makes come with an
// empty text, so that they are passed over as not in the format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/history_blocks.h"
#include "platform/file.h"

namespace kelpday {

struct HistoryLineAt {
  std::uint64_t start = 0;  // where the line starts
  std::uint64_t next = 0;   // where the line after it starts
  std::string text;         // without its line end (CR LF or LF)
};

class HistoryCursor {
 public:
  // Opens KELPDAY.HIS by the history's rule (open_history_file) and finds
  // where its lines end; false when it cannot, with present() and problem()
  // saying why.
  bool open();
  // Whether there is a KELPDAY.HIS (also one that cannot be read).
  bool present() const { return present_; }
  // Why it could not be opened or read ("KELPDAY.HIS: reason"); empty when
  // every read went well.
  const std::string& problem() const { return problem_; }
  // Where the whole lines end.
  std::uint64_t end() const { return end_; }

  // The line that starts at `start`; nullopt at end() or on a read error.
  std::optional<HistoryLineAt> line_from(std::uint64_t start);
  // The line that ends where `next` begins (a line start, or end());
  // nullopt for 0 or on a read error.
  std::optional<HistoryLineAt> line_before(std::uint64_t next);

  // The size of the blocks the file is read in.
  static constexpr std::size_t kBlock = HistoryBlocks::kBlock;

 private:
  // nullopt, with problem_ said when it is the first.
  std::nullopt_t read_failed();

  File file_;
  bool present_ = false;
  std::string problem_;
  std::uint64_t end_ = 0;
  std::optional<HistoryBlocks> blocks_;  // the file's whole lines
};

}  // namespace kelpday
