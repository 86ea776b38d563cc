#include "common/history_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kelpday {
namespace {

TEST(HistoryText, TheTextOfEachLayout) {
  const std::string t = "2027-12-25 00:05:01\t";
  const std::string ch = "\tchange\t3\tNEWS\tcopy\tKDAT\\\\NEWS.BBS\tBBS\\\\NEWS.BBS\t";
  const struct {
    std::string line;
    const char* text;
  } cases[] = {
      {t + "run\t2027-12-25" + ch + "ok\t",
       "2027-12-25 00:05:01 run #3 NEWS: copy KDAT\\NEWS.BBS to BBS\\NEWS.BBS\n"},
      {t + "catch-up\t2027-12-24" + ch + "failed\tgone",
       "2027-12-25 00:05:01 catch-up for 2027-12-24 #3 NEWS: copy KDAT\\NEWS.BBS to "
       "BBS\\NEWS.BBS: failed: gone\n"},
      {t + "manager\t\tchange\t\t\tpack\t\tKELPDAY.DAT\tok\t",
       "2027-12-25 00:05:01 manager: pack KELPDAY.DAT\n"},
      {t + "run\t\tchange\t7\tN\\x01\\xE9\tdelete\t\tBBS\\\\OLD.CLR\tunchanged\tnot there",
       "2027-12-25 00:05:01 run #7 N??: delete BBS\\OLD.CLR: unchanged: not there\n"},
      {t + "run\t\ttotal\t1\t1\t0\tok\t",
       "2027-12-25 00:05:01 run: totals: 1 record, 1 changed, 0 failed\n"},
      {t + "kdypack\t\ttotal\t14\t12\t1\tfailed\tcut short",
       "2027-12-25 00:05:01 kdypack: totals: 14 records, 12 changed, 1 failed: cut short\n"},
  };
  for (const auto& c : cases) {
    std::string out = "before\n";
    EXPECT_TRUE(append_history_text(out, c.line)) << c.line;
    EXPECT_EQ(out, std::string("before\n") + c.text);
  }
}

TEST(HistoryText, LinesNotInTheFormatAppendNothing) {
  const std::string t = "2027-12-25 00:05:01\t";
  const std::string lines[] = {
      "",
      "2027-12-25 00:05:01",
      t + "run\t\tchange\t3\tNEWS\tcopy\tA\tB\tok",        // a field short
      t + "run\t\ttotal\t1\t1\t0\tok\t\t",                 // a field over
      t + "run\t\tchange\t3\tNEWS\tcopy\tA\tB\tOK\t",      // no such result
      t + "run\t\tchange\t3\tNE\\qWS\tcopy\tA\tB\tok\t",   // no such escape
      "2027-13-25 00:05:01\trun\t\ttotal\t1\t1\t0\tok\t",  // no such month
  };
  for (const std::string& line : lines) {
    std::string out = "before\n";
    EXPECT_FALSE(append_history_text(out, line)) << line;
    EXPECT_EQ(out, "before\n");
  }
}

}  // namespace
}  // namespace kelpday
