// Helpers of the history's unit tests: entries and lines at a given time,
// and the whole history read back.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/history_file.h"
#include "common/history_line.h"
#include "platform/scratch_dir.h"

namespace kelpday::testing {

inline HistoryTime at(int y, int m, int d, int hh = 0, int mm = 5, int ss = 1) {
  return HistoryTime{make_date(y, m, d), hh, mm, ss};
}

inline HistoryEntry change(std::uint64_t record, std::string name, std::string action,
                           std::string from, std::string to) {
  HistoryEntry e;
  e.day = "2027-12-25";
  e.record = record;
  e.name = std::move(name);
  e.action = std::move(action);
  e.from = std::move(from);
  e.to = std::move(to);
  return e;
}

// The entries of the history; a problem reading it fails the test.
inline std::vector<HistoryEntry> read_all(std::optional<CivilDate> since = {},
                                          std::optional<CivilDate> until = {},
                                          HistoryRead* read = nullptr) {
  std::vector<HistoryEntry> entries;
  const HistoryRead r =
      read_history(since, until, [&](const HistoryEntry& e) { entries.push_back(e); });
  EXPECT_EQ(r.problem, "");
  if (read) *read = r;
  return entries;
}

// A line of the history as a writer at that time leaves it.
inline std::string line_at(const HistoryTime& t, const std::string& name) {
  HistoryEntry e = change(1, name, "copy", "KDAT\\A.CLR", "BBS\\A.CLR");
  e.time = t;
  e.program = "run";
  return format_history_line(e);
}

// A history of `before`, then `zeros` bytes of a sparse file (no line end in
// them) and a line end, then `after`: the shape a runaway history or a
// damaged disk leaves, made without writing the zeros.
inline void write_history_with_gap(const ScratchDir& dir, const std::string& before,
                                   std::uint64_t zeros, const std::string& after) {
  const int fd = ::open(dir.at(kHistoryFileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, before.data(), before.size(), 0), static_cast<ssize_t>(before.size()));
  const std::string tail = "\n" + after;
  const auto gap_end = static_cast<off_t>(before.size() + zeros);
  ASSERT_EQ(::ftruncate(fd, gap_end), 0);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), gap_end), static_cast<ssize_t>(tail.size()));
  ASSERT_EQ(::close(fd), 0);
}

}  // namespace kelpday::testing
