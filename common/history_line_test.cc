#include "common/history_line.h"

#include <gtest/gtest.h>

#include "common/history_testing.h"

namespace kelpday {
namespace {

using testing::at;
using testing::change;

TEST(HistoryLine, BothLayoutsAsStored) {
  HistoryEntry c = change(3, "NEWS", "copy", "KDAT\\NEWS.BBS", "BBS\\NEWS.BBS");
  c.time = at(2027, 12, 25);
  c.program = "run";
  c.result = "failed";
  c.reason = "KDAT\\NEWS.BBS: No such file or directory";
  EXPECT_EQ(format_history_line(c),
            "2027-12-25 00:05:01\trun\t2027-12-25\tchange\t3\tNEWS\tcopy\tKDAT\\\\NEWS.BBS\t"
            "BBS\\\\NEWS.BBS\tfailed\tKDAT\\\\NEWS.BBS: No such file or directory\r\n");
  HistoryEntry t;
  t.type = HistoryType::total;
  t.time = at(2027, 12, 25, 23, 59, 58);
  t.program = "kdypack";
  t.records = 14;
  t.changed = 2;
  EXPECT_EQ(format_history_line(t), "2027-12-25 23:59:58\tkdypack\t\ttotal\t14\t2\t0\tok\t\r\n");
}

TEST(HistoryLine, FieldsKeepNoTabOrLineEnd) {
  struct Case {
    std::string text, stored;
  };
  const Case cases[] = {
      {"PLAIN", "PLAIN"},
      {"A\tB", "A\\x09B"},
      {"A\r\nB", "A\\x0D\\x0AB"},
      {"C:\\X", "C:\\\\X"},
      {"\x80\xFF", "\\x80\\xFF"},
      {"A\x7F"
       "B",
       "A\\x7FB"},  // DEL
      {std::string("\0", 1), "\\x00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(history_field(c.text), c.stored) << c.stored;
    HistoryEntry e = change(0, c.text, "copy", c.text, "");
    e.time = at(2027, 1, 2);
    e.program = "run";
    const std::string line = format_history_line(e);
    ASSERT_EQ(line.find_first_of("\r\n"), line.size() - 2) << c.stored;
    const std::optional<HistoryEntry> back = parse_history_line(line.substr(0, line.size() - 2));
    ASSERT_TRUE(back) << c.stored;
    EXPECT_EQ(back->name, c.text);
    EXPECT_EQ(back->from, c.text);
  }
}

TEST(HistoryLine, WhatIsNotALineOfTheHistory) {
  const std::string good = "2027-12-25 00:05:01\trun\t2027-12-25\ttotal\t1\t1\t0\tok\t";
  ASSERT_TRUE(parse_history_line(good));
  const char* bad[] = {
      "",
      "2027-12-25 00:05:01\trun\t2027-12-25\ttotal\t1\t1\t0\tok",        // a field short
      "2027-12-25 00:05\trun\t\ttotal\t1\t1\t0\tok\t",                   // cut time
      "2027-13-25 00:05:01\trun\t\ttotal\t1\t1\t0\tok\t",                // month 13
      "2027-12-25 00:05:01\t\t\ttotal\t1\t1\t0\tok\t",                   // no program
      "2027-12-25 00:05:01\trun\t\ttotal\tx\t1\t0\tok\t",                // not a number
      "2027-12-25 00:05:01\trun\t\ttotal\t1\t1\t0\tmaybe\t",             // no such result
      "2027-12-25 00:05:01\trun\t\tchange\t1\tA\tcopy\tF\tT\tok",        // a field short
      "2027-12-25 00:05:01\trun\t\tother\t1\tA\tcopy\tF\tT\tok\t",       // no such type
      "2027-12-25 00:05:01\trun\t\tchange\t1\tA\\q\tcopy\tF\tT\tok\t",   // no such escape
      "2027-12-25 00:05:01\trun\t\tchange\t1\tA\\x4\tcopy\tF\tT\tok\t",  // a cut escape
  };
  for (const char* line : bad) EXPECT_FALSE(parse_history_line(line)) << line;
}

// A field is cut at kHistoryFieldMaxBytes, before an escape that would pass
// it, so no line is longer than kHistoryLineMaxBytes; a longer field is no
// writer's and is not read.
TEST(HistoryLine, NoLineIsLongerThanTheBound) {
  struct Case {
    std::string text;
    std::size_t stored;  // the stored field's length
  };
  const Case cases[] = {
      {std::string(kHistoryFieldMaxBytes + 10, 'a'), kHistoryFieldMaxBytes},
      {std::string(kHistoryFieldMaxBytes, '\x01'), kHistoryFieldMaxBytes},
      {std::string(kHistoryFieldMaxBytes - 2, 'a') + "\x01", kHistoryFieldMaxBytes - 2},
      {std::string(kHistoryFieldMaxBytes - 1, 'a') + "\\", kHistoryFieldMaxBytes - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(history_field(c.text).size(), c.stored) << c.text.size();
  }
  const std::string big(3 * kHistoryFieldMaxBytes, '\t');
  HistoryEntry e = change(~std::uint64_t{0}, big, big, big, big);
  e.time = at(2027, 1, 2);
  e.program = e.day = e.result = e.reason = big;
  const std::string line = format_history_line(e);
  EXPECT_LE(line.size(), kHistoryLineMaxBytes);
  EXPECT_GT(line.size(), kHistoryLineMaxBytes - 100);
  const std::string longer = "2027-12-25 00:05:01\trun\t\tchange\t1\t" +
                             std::string(kHistoryFieldMaxBytes + 1, 'A') + "\tcopy\tF\tT\tok\t";
  EXPECT_FALSE(parse_history_line(longer));
  EXPECT_TRUE(parse_history_line(longer.substr(0, 34) + longer.substr(35)));
}

}  // namespace
}  // namespace kelpday
