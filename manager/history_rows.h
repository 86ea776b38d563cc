// The rows of the History window: the entries of the history (KELPDAY.HIS)
// newest first, each in its text (common/history_text.h) wrapped to the
// window's width (kit/message_window.h's wrap_line: on at a blank,
// indented). Lines not in the format are passed over, as --history passes
// them. The entries are read through a HistoryCursor as the window moves,
// a few at a time, so that a history of any size opens at once and takes
// no more memory than the rows near those shown.
//
//   HistoryCursor cursor;
//   if (cursor.open()) { HistoryRows rows(cursor, 78); page_rows(rows, 0x1b); }
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/history_cursor.h"
#include "manager/pager.h"

namespace kelpday {

class HistoryRows : public RowSource {
 public:
  HistoryRows(HistoryCursor& cursor, std::size_t width) : cursor_(cursor), width_(width) {}

  std::optional<RowPos> first() override;
  std::optional<RowPos> last() override;
  std::optional<RowPos> next(const RowPos& row) override;
  std::optional<RowPos> prev(const RowPos& row) override;
  std::string text(const RowPos& row) override;

 private:
  // Links between entries not looked for yet, and to no entry.
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  static constexpr std::uint64_t kNoEntry = kUnknown - 1;
  // An entry: where its line is, its rows (at least one), and the starts of
  // the entries older and newer than it once they are known (lines not in
  // the format between them are then not read again).
  struct Entry {
    std::uint64_t start = 0;
    std::uint64_t next = 0;
    std::vector<std::string> rows;
    std::uint64_t older = kUnknown;
    std::uint64_t newer = kUnknown;
  };
  // The entry of a line; nullopt when the line is not in the format.
  std::optional<Entry> entry_of(const HistoryLineAt& line) const;
  // The entry whose line starts at `start`, read again when it is not kept.
  const Entry* entry_at(std::uint64_t start);
  // The newest entry before the line at `start`, and the oldest one from
  // `next` on, read from the file.
  const Entry* older(std::uint64_t start);
  const Entry* newer(std::uint64_t next);
  // The entries older and newer than the one at `start`, through its links.
  const Entry* older_than(std::uint64_t start);
  const Entry* newer_than(std::uint64_t start);
  // Notes that `newer` follows `older` (either kNoEntry) on both.
  void link(std::uint64_t older, std::uint64_t newer);
  const Entry* keep(Entry e);

  HistoryCursor& cursor_;
  std::size_t width_;
  // The entries read last, by their start; dropped when there are many.
  std::map<std::uint64_t, Entry> kept_;
  static constexpr std::size_t kKept = 256;
  std::optional<std::optional<RowPos>> first_, last_;
};

}  // namespace kelpday
