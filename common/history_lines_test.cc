#include "common/history_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/history_testing.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::at;
using testing::line_at;

std::vector<std::string> lines_of(const std::optional<CivilDate>& since,
                                  const std::optional<CivilDate>& until,
                                  HistoryRead* read = nullptr) {
  HistoryLines lines(since, until);
  std::vector<std::string> given;
  for (std::string_view line; lines.next(line);) given.emplace_back(line);
  if (read != nullptr) *read = lines.done();
  return given;
}

// The lines of a text without their line ends, those of the days from
// `since` on: what a reader of the whole file gives.
std::vector<std::string> dated_from(const std::string& text, int since) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    std::string line = text.substr(at, lf - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (history_line_date_key(line) >= since) lines.push_back(line);
    at = lf + 1;
  }
  return lines;
}

// Lines padded so that one crosses the end of the first read block: each
// is given whole, its CR cut also when the block ends between CR and LF.
TEST(HistoryLines, ALineCrossingAReadBlockIsGivenWhole) {
  testing::ScratchDir dir;
  const std::string filler = line_at(at(2027, 12, 24), "FILLER");
  const std::string last = line_at(at(2027, 12, 25), "LAST");
  for (const std::size_t last_in_block :
       {std::size_t{1}, std::size_t{20}, last.size() - 2, last.size() - 1}) {
    SCOPED_TRACE(last_in_block);
    std::string text;
    const std::size_t before = HistoryLines::kBlock - last_in_block;
    while (text.size() + filler.size() + 1000 < before) text += filler;
    // One more line of just the bytes left before LAST, its name a run of
    // letters.
    HistoryEntry e = testing::change(1, "", "copy", "KDAT\\A.CLR", "BBS\\A.CLR");
    e.time = at(2027, 12, 24);
    e.program = "run";
    e.name = std::string(before - text.size() - format_history_line(e).size(), 'N');
    text += format_history_line(e);
    ASSERT_EQ(text.size(), before);
    text += last;
    dir.write(kHistoryFileName, text);
    HistoryRead read;
    const std::vector<std::string> given = lines_of({}, {}, &read);
    EXPECT_EQ(given, dated_from(text, 0));
    ASSERT_FALSE(given.empty());
    EXPECT_EQ(given.back() + "\r\n", last);
    EXPECT_EQ(read.passed_over, 0u);
  }
}

// A dated line longer than a writer's is passed over and counted also when
// its line end is in the block read, not only when the block ends in it.
TEST(HistoryLines, ADatedLineLongerThanAWritersIsPassedOver) {
  testing::ScratchDir dir;
  const std::string good = line_at(at(2027, 12, 24), "GOOD");
  const std::string dated = good.substr(0, 20);
  const struct {
    std::size_t bytes;  // of the long line, its CR and not its LF
    bool given;
  } cases[] = {
      {kHistoryLineMaxBytes - 1, true},
      {kHistoryLineMaxBytes, true},
      {kHistoryLineMaxBytes + 1, false},
      {kHistoryLineMaxBytes + 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string long_line = dated + std::string(c.bytes - dated.size() - 1, 'y') + "\r\n";
    dir.write(kHistoryFileName, good + long_line + good);
    HistoryRead read;
    const std::vector<std::string> given = lines_of({}, {}, &read);
    ASSERT_EQ(given.size(), c.given ? 3u : 2u);
    EXPECT_EQ(given.back() + "\r\n", good);
    if (c.given) {
      EXPECT_EQ(given[1] + "\r\n", long_line);
    }
    EXPECT_EQ(read.passed_over, c.given ? 0u : 1u);
  }
}

// A year of lines, more than a binary search reads at once: --since on
// every kind of day gives what the whole file gives from that day on.
TEST(HistoryLines, SinceGivesWhatTheWholeFileGivesFromThatDay) {
  testing::ScratchDir dir;
  std::string text;
  for (int m = 1; m <= 12; ++m) {
    for (int d = 1; d <= 28; ++d) {
      if (d % 7 == 3) continue;  // days without a run
      for (int k = 0; k < 20; ++k)
        text += line_at(at(2027, m, d, 0, 5, k), "R" + std::to_string(k));
    }
  }
  dir.write(kHistoryFileName, text);
  ASSERT_GT(text.size(), std::size_t{4} << 16);
  const CivilDate cases[] = {
      make_date(2026, 6, 1),    // before the first line
      make_date(2027, 1, 1),    // the first day
      make_date(2027, 1, 3),    // a day without lines, between two
      make_date(2027, 1, 30),   // the same, at the end of a month
      make_date(2027, 7, 2),    // in the middle
      make_date(2027, 12, 28),  // the last day
      make_date(2028, 1, 1),    // after the last line
  };
  for (const CivilDate& since : cases) {
    SCOPED_TRACE(history_date_key(since));
    EXPECT_EQ(lines_of(since, {}), dated_from(text, history_date_key(since)));
  }
}

// Where a clock was set back after the day sought, the lines dated before
// it are still left out; lines in range without the format's date are
// counted.
TEST(HistoryLines, LinesAfterTheDaySoughtAreStillTakenByTheirDates) {
  testing::ScratchDir dir;
  std::string text;
  for (int d = 1; d <= 28; ++d) {
    for (int k = 0; k < 300; ++k) text += line_at(at(2027, 2, d, 0, 5, k % 60), "FEB");
  }
  text += line_at(at(2027, 3, 1), "MARCH");
  text += line_at(at(2027, 1, 15), "SET BACK");
  text += "not a line\r\n";
  text += line_at(at(2027, 3, 2), "AGAIN");
  dir.write(kHistoryFileName, text);
  ASSERT_GT(text.size(), std::size_t{4} << 16);
  HistoryRead read;
  const std::vector<std::string> given = lines_of(make_date(2027, 3, 1), {}, &read);
  ASSERT_EQ(given.size(), 2u);
  EXPECT_NE(given[0].find("MARCH"), std::string::npos);
  EXPECT_NE(given[1].find("AGAIN"), std::string::npos);
  EXPECT_EQ(read.passed_over, 1u);
}

}  // namespace
}  // namespace kelpday
