#include "cli/history_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cli/history.h"

namespace kelpday {
namespace {

// What the text of a stored line is: its entry's text line, or nothing
// when the line is not in the format.
void expect_text_as_of_its_entry(const std::string& line) {
  SCOPED_TRACE(line);
  std::string out = "before\n";
  const bool made = append_history_text(out, line);
  const std::optional<HistoryEntry> e = parse_history_line(line);
  ASSERT_EQ(made, e.has_value());
  EXPECT_EQ(out, "before\n" + (e ? history_text_line(*e) : std::string()));
}

TEST(HistoryText, TheTextOfEachLayoutAndOfLinesNotInTheFormat) {
  const std::string t = "2027-12-25 00:05:01\t";
  const std::string ch = "\tchange\t3\tNEWS\tcopy\tKDAT\\\\NEWS.BBS\tBBS\\\\NEWS.BBS\t";
  const std::string lines[] = {
      t + "run\t2027-12-25" + ch + "ok\t",
      t + "run\t" + ch + "ok\t",                                           // no day
      t + "catch-up\t2027-12-24" + ch + "failed\tKDAT\\\\NEWS.BBS: gone",  // another day
      t + "run\t2027-12-2\\x35" + ch + "ok\t",                      // the time's day, escaped
      t + "r\\x01n\\xE9\t\tchange\t\t\tpack\t\tKELPDAY.DAT\tok\t",  // no record, no source
      t + "run\t\tchange\t007\tN\\x7F\\x41\tdelete\t\tBBS\\\\OLD.CLR\tunchanged\tnot there",
      t + "run\t\tchange\t3\t\xff\x80name\tmove\tA\t\tok\t",  // raw bytes
      t + "run\t\tchange\t3\tNEWS\tcopy\tA\tB\to\\x6b\t",     // ok, escaped
      t + "run\t\ttotal\t1\t1\t0\tok\t",
      t + "run\t\ttotal\t0002\t01\t1\tfailed\tcut short",
      t + "kdypack\t\ttotal\t18446744073709551615\t0\t0\tok\t",
      // Not in the format:
      t + "run\t\tchange\t3\tNEWS\tcopy\tA\tB\tok",      // 10 fields
      t + "run\t\tchange\t3\tNEWS\tcopy\tA\tB\tok\t\t",  // 12 fields
      t + "run\t\ttotal\t1\t1\t0\tok\t\t",
      t + "run\t\ttotal\t1\t1\t0\t9\tok\t",  // 10 fields
      t + "run\t\tchanged\t3\tNEWS\tcopy\tA\tB\tok\t",
      t + "\t\tchange\t3\tNEWS\tcopy\tA\tB\tok\t",  // no program
      t + "run\t\tchange\t3a\tNEWS\tcopy\tA\tB\tok\t",
      t + "run\t\tchange\t12345678901234567890\tNEWS\tcopy\tA\tB\tok\t",
      t + "run\t\ttotal\t\t1\t0\tok\t",
      t + "run\t\tchange\t3\tNEWS\tcopy\tA\tB\tOK\t",
      t + "run\t\tchange\t3\tNE\\qWS\tcopy\tA\tB\tok\t",  // bad escapes
      t + "run\t\tchange\t3\tNEWS\\x4\tcopy\tA\tB\tok\t",
      t + "run\t\tchange\t3\tNEWS\tcopy\tA\tB\tok\tend\\",
      t + "run\t\tchange\t3\t" + std::string(kHistoryFieldMaxBytes + 1, 'N') + "\tcopy\tA\tB\tok\t",
      t + "run\t\tchange\t3\t" + std::string(kHistoryFieldMaxBytes, 'N') + "\tcopy\tA\tB\tok\t",
      "2027-13-25 00:05:01\trun\t\ttotal\t1\t1\t0\tok\t",
      "2027-12-00 00:05:01\trun\t\ttotal\t1\t1\t0\tok\t",
      "2027-12-25 24:05:01\trun\t\ttotal\t1\t1\t0\tok\t",
      "2027-12-25 23:59:60\trun\t\ttotal\t1\t1\t0\tok\t",
      "2027-12-25 23:60:00\trun\t\ttotal\t1\t1\t0\tok\t",
      "2027-12-25T00:05:01\trun\t\ttotal\t1\t1\t0\tok\t",
      "2027-12-25 0:05:01\trun\t\ttotal\t1\t1\t0\tok\t",
      "2027-12-25 00:05:01",
      "",
  };
  for (const std::string& line : lines) expect_text_as_of_its_entry(line);
}

// Entries of every byte in every field, stored by the writer's own format,
// some lines then damaged a byte at a time: the same text as their entries.
TEST(HistoryText, TheTextOfRandomLinesAsOfTheirEntries) {
  std::mt19937 random(35);
  const auto text = [&random](std::size_t most) {
    std::string s(random() % (most + 1), ' ');
    for (char& c : s)
      c = static_cast<char>(random() % 4 == 0 ? random() % 256 : 'A' + random() % 26);
    return s;
  };
  const char* const results[] = {"ok", "unchanged", "failed"};
  for (int n = 0; n < 3000; ++n) {
    HistoryEntry e;
    e.time = HistoryTime{
        make_date(2027, 1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 28)),
        static_cast<int>(random() % 24), static_cast<int>(random() % 60),
        static_cast<int>(random() % 61)};
    e.program = random() % 2 ? "run" : text(6) + "x";
    e.day = random() % 3 == 0 ? format_history_time(e.time).substr(0, 10)
            : random() % 2    ? text(10)
                              : "";
    e.type = random() % 4 == 0 ? HistoryType::total : HistoryType::change;
    if (random() % 5 != 0) e.record = random() % 3 == 0 ? 1 : random();
    e.name = text(9);
    e.action = text(7);
    e.from = random() % 3 == 0 ? "" : text(20);
    e.to = random() % 3 == 0 ? "" : text(20);
    e.records = random() % 3;
    e.changed = random();
    e.failed = random() % 2;
    e.result = results[random() % 3];
    e.reason = random() % 2 ? "" : text(30);
    std::string line = format_history_line(e);
    line.resize(line.size() - 2);  // without the CR LF
    if (random() % 3 == 0 && !line.empty()) {
      line[random() % line.size()] = "\t\\x0Az9 "[random() % 8];
    }
    expect_text_as_of_its_entry(line);
  }
}

}  // namespace
}  // namespace kelpday
