#include "engine/preview_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/reference/bbs_fixture.h"

namespace kelpday {
namespace {

// Dates do not count for the cut.
ScheduleRecord rec(std::uint16_t kind, const char* display, const char* source) {
  return testing::dated(kind, display, source, 1, 1);
}

TEST(PreviewScope, TakesTheRecordsThatCanChangeTheFile) {
  struct Case {
    const char* what;
    std::vector<ScheduleRecord> records;
    bool one_directory;
    std::vector<std::uint64_t> positions;
    bool named;
  };
  const Case cases[] = {
      {"the name's own records, in any case",
       {rec(1, "WELCOME", "WELC"), rec(1, "NEWS", "NEWS"), rec(3, "welcome", "XMAS")},
       false,
       {0, 2},
       true},
      {"a move that takes a prepared file away, and the records of its target",
       {rec(1, "WELCOME", "WELC"), rec(2, "OTHER", "welc"), rec(1, "OTHER", "OTH"),
        rec(1, "THIRD", "THI")},
       false,
       {0, 1, 2},
       true},
      {"a copy onto a prepared file only where the directories are one",
       {rec(1, "WELCOME", "WELC"), rec(3, "WELC", "NEWS"), rec(4, "WELC", "X")},
       true,
       {0, 1, 2},
       true},
      {"... and not where they are two",
       {rec(1, "WELCOME", "WELC"), rec(3, "WELC", "NEWS"), rec(4, "WELC", "X")},
       false,
       {0},
       true},
      {"a move of the display file itself where the directories are one",
       {rec(2, "OTHER", "WELCOME"), rec(1, "NEWS", "NEWS")},
       true,
       {0},
       false},
      {"... which touches nothing of it where they are two",
       {rec(2, "OTHER", "WELCOME")},
       false,
       {},
       false},
      {"a source that a delete cannot take away",
       {rec(1, "WELCOME", "WELC"), rec(4, "X", "WELC")},
       false,
       {0},
       true},
      {"deleted and unknown kinds are passed over, but name the file",
       {rec(0, "WELCOME", "WELC"), rec(9, "WELCOME", "WELC")},
       false,
       {},
       true},
      {"a chain: the source of a move's other records",
       {rec(1, "WELCOME", "A"), rec(2, "B", "A"), rec(3, "B", "C"), rec(2, "D", "C"),
        rec(1, "E", "F")},
       false,
       {0, 1, 2, 3},
       true},
  };
  for (const Case& c : cases) {
    const PreviewScope s = preview_scope(c.records, "WELCOME", c.one_directory);
    EXPECT_EQ(s.positions, c.positions) << c.what;
    EXPECT_EQ(s.named, c.named) << c.what;
    // The same from the cut where the directories are one, which holds it.
    const PreviewScope wider = preview_scope(c.records, "WELCOME", true);
    const PreviewScope within = preview_scope_within(c.records, wider, "WELCOME", c.one_directory);
    EXPECT_EQ(within.positions, c.positions) << c.what;
    EXPECT_EQ(within.named, c.named) << c.what;
  }
}

TEST(PreviewScope, NamesTheBasesOfTheCutsFiles) {
  const std::vector<ScheduleRecord> records = {rec(1, "WELCOME", "WELC"), rec(4, "WELCOME", "GONE"),
                                               rec(2, "OTHER", "welc"), rec(1, "OTHER", "OTH"),
                                               rec(1, "NEWS", "NEWS")};
  const PreviewScope s = preview_scope(records, "WELCOME", false);
  ASSERT_EQ(s.positions, (std::vector<std::uint64_t>{0, 1, 2, 3}));
  // A delete reads no prepared file.
  EXPECT_EQ(preview_bases(records, s, "WELCOME"),
            (std::vector<std::string>{"WELCOME", "WELCOME", "WELC", "WELCOME", "OTHER", "welc",
                                      "OTHER", "OTH"}));
}

}  // namespace
}  // namespace kelpday
