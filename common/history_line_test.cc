#include "common/history.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

HistoryTime at(int y, int m, int d, int hh = 0, int mm = 5, int ss = 1) {
  return HistoryTime{make_date(y, m, d), hh, mm, ss};
}

HistoryEntry change(std::uint64_t record, std::string name, std::string action, std::string from,
                    std::string to) {
  HistoryEntry e;
  e.day = "2027-12-25";
  e.record = record;
  e.name = std::move(name);
  e.action = std::move(action);
  e.from = std::move(from);
  e.to = std::move(to);
  return e;
}

std::vector<HistoryEntry> read_all(std::optional<CivilDate> since = {},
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
std::string line_at(const HistoryTime& t, const std::string& name) {
  HistoryEntry e = change(1, name, "copy", "KDAT\\A.CLR", "BBS\\A.CLR");
  e.time = t;
  e.program = "run";
  return format_history_line(e);
}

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
      "2027-12-25 00:05:01\trun\t2027-12-25\ttotal\t1\t1\t0\tok",      // a field short
      "2027-12-25 00:05\trun\t\ttotal\t1\t1\t0\tok\t",                  // cut time
      "2027-13-25 00:05:01\trun\t\ttotal\t1\t1\t0\tok\t",               // month 13
      "2027-12-25 00:05:01\t\t\ttotal\t1\t1\t0\tok\t",                  // no program
      "2027-12-25 00:05:01\trun\t\ttotal\tx\t1\t0\tok\t",               // not a number
      "2027-12-25 00:05:01\trun\t\ttotal\t1\t1\t0\tmaybe\t",            // no such result
      "2027-12-25 00:05:01\trun\t\tchange\t1\tA\tcopy\tF\tT\tok",       // a field short
      "2027-12-25 00:05:01\trun\t\tother\t1\tA\tcopy\tF\tT\tok\t",      // no such type
      "2027-12-25 00:05:01\trun\t\tchange\t1\tA\\q\tcopy\tF\tT\tok\t",   // no such escape
      "2027-12-25 00:05:01\trun\t\tchange\t1\tA\\x4\tcopy\tF\tT\tok\t",  // a cut escape
  };
  for (const char* line : bad) EXPECT_FALSE(parse_history_line(line)) << line;
}

TEST(HistoryWriter, AppendsWholeLinesAndReadsThemBack) {
  testing::ScratchDir dir;
  {
    HistoryWriter h("run", nullptr, [] { return at(2027, 12, 25); });
    h.add(change(0, "WELCOME", "rotate", "KDAT\\WELC.C1", "BBS\\WELCOME.CLR"));
    h.flush();
    HistoryEntry failed = change(4, "NEWS", "copy", "KDAT\\NEWS.BBS", "BBS\\NEWS.BBS");
    failed.result = "failed";
    failed.reason = "KDAT\\NEWS.BBS: No such file or directory";
    h.add(failed);
  }  // the rest is written when the writer ends
  HistoryWriter second("kdypack", nullptr, [] { return at(2027, 12, 26); });
  add_file_history(second, "pack", "KDYTEMP.220", "KELPDAY.DAT", 10, 3, 0, {});
  const std::vector<HistoryEntry> e = read_all();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].program, "run");
  EXPECT_EQ(e[0].from, "KDAT\\WELC.C1");
  EXPECT_EQ(e[1].result, "failed");
  EXPECT_EQ(e[1].record, 4u);
  EXPECT_EQ(e[2].program, "kdypack");
  EXPECT_EQ(e[2].action, "pack");
  EXPECT_EQ(e[3].type, HistoryType::total);
  EXPECT_EQ(e[3].records, 10u);
  EXPECT_EQ(e[3].changed, 3u);
}

TEST(HistoryWriter, CutsOffALineThatACrashLeftCut) {
  testing::ScratchDir dir;
  const std::string whole = line_at(at(2027, 12, 24), "ONE") + line_at(at(2027, 12, 24), "TWO");
  const std::string cut = line_at(at(2027, 12, 24), "THREE").substr(0, 40);
  dir.write(kHistoryFileName, whole + cut);
  HistoryRead read;
  EXPECT_EQ(read_all({}, {}, &read).size(), 2u);
  EXPECT_EQ(read.passed_over, 1u);  // the reader passes over the cut line

  {
    HistoryWriter h("run", nullptr, [] { return at(2027, 12, 25); });
    h.add(change(2, "FOUR", "copy", "A", "B"));
  }
  const std::string after = *dir.read(kHistoryFileName);
  ASSERT_EQ(after.substr(0, whole.size()), whole);
  const std::string added = after.substr(whole.size());
  EXPECT_EQ(added.substr(0, 20), "2027-12-25 00:05:01\t");
  EXPECT_EQ(added.find("\r\n"), added.size() - 2);  // one whole line, the cut one gone
  const std::vector<HistoryEntry> e = read_all({}, {}, &read);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(read.passed_over, 0u);
  EXPECT_EQ(e[2].name, "FOUR");
}

TEST(HistoryWriter, PrunesToTheLastDaysWhenTheFirstLineIsOld) {
  struct Case {
    int first_age;     // days before today of the oldest line
    bool pruned;
  };
  const Case cases[] = {{kHistoryPruneDays + 5, true}, {kHistoryPruneDays - 1, false}};
  const CivilDate today = make_date(2027, 12, 25);
  for (const Case& c : cases) {
    testing::ScratchDir dir;
    const auto day = [&](int age) {
      HistoryTime t = at(2027, 12, 25);
      std::tm tm{};  // timegm carries the days back over months and years
      tm.tm_year = 127;
      tm.tm_mon = 11;
      tm.tm_mday = 25 - age;
      tm.tm_hour = 12;
      ::timegm(&tm);
      t.date = make_date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
      return t;
    };
    std::string text = line_at(day(c.first_age), "OLDEST") +
                       line_at(day(kHistoryKeepDays + 1), "OLD") +
                       line_at(day(kHistoryKeepDays), "KEPT") + line_at(day(3), "RECENT");
    dir.write(kHistoryFileName, text);
    {
      HistoryWriter h("run", nullptr, [&] { return HistoryTime{today, 0, 5, 1}; });
      h.add(change(0, "TODAY", "copy", "A", "B"));
    }
    std::vector<std::string> names;
    for (const HistoryEntry& e : read_all()) names.push_back(e.name);
    const std::vector<std::string> expected =
        c.pruned ? std::vector<std::string>{"KEPT", "RECENT", "TODAY"}
                 : std::vector<std::string>{"OLDEST", "OLD", "KEPT", "RECENT", "TODAY"};
    EXPECT_EQ(names, expected) << c.first_age;
  }
}

TEST(HistoryWriter, PrunesTheOldestLinesOfAFileTooLarge) {
  testing::ScratchDir dir;
  const std::string line = line_at(at(2027, 12, 24), "BIG");
  std::string text;
  text.reserve(kHistoryMaxBytes + 2 * line.size());
  while (text.size() <= kHistoryMaxBytes) text += line;
  dir.write(kHistoryFileName, text);
  {
    HistoryWriter h("run", nullptr, [] { return at(2027, 12, 25); });
    h.add(change(0, "LAST", "copy", "A", "B"));
  }
  const std::optional<std::string> after = dir.read(kHistoryFileName);
  ASSERT_TRUE(after);
  EXPECT_LE(after->size(), kHistoryPrunedBytes + line.size() + 100);
  EXPECT_GT(after->size(), kHistoryPrunedBytes - line.size());
  EXPECT_EQ(after->substr(0, line.size()), line);  // whole lines only
  EXPECT_NE(after->find("\tLAST\t"), std::string::npos);
}

TEST(HistoryWriter, AHistoryThatCannotBeWrittenIsToldOnce) {
  testing::ScratchDir dir;
  dir.mkdir(kHistoryFileName);
  std::vector<std::string> told;
  HistoryWriter h("run", [&](const std::string& m) { told.push_back(m); },
                  [] { return at(2027, 12, 25); });
  h.add(change(0, "A", "copy", "A", "B"));
  h.flush();
  h.add(change(1, "B", "copy", "A", "B"));
  h.flush();
  EXPECT_TRUE(h.failed());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "cannot write the history: KELPDAY.HIS: Is a directory");
}

TEST(ReadHistory, SinceAndUntilTakeWholeDays) {
  testing::ScratchDir dir;
  std::string text;
  for (int d = 20; d <= 26; ++d) text += line_at(at(2027, 12, d, 23, 59, 59), std::to_string(d));
  dir.write(kHistoryFileName, text);
  struct Case {
    std::optional<CivilDate> since, until;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{}, {}, {"20", "21", "22", "23", "24", "25", "26"}},
      {make_date(2027, 12, 24), {}, {"24", "25", "26"}},
      {{}, make_date(2027, 12, 21), {"20", "21"}},
      {make_date(2027, 12, 22), make_date(2027, 12, 22), {"22"}},
      {make_date(2028, 1, 1), {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const HistoryEntry& e : read_all(c.since, c.until)) names.push_back(e.name);
    EXPECT_EQ(names, c.names) << (c.since ? c.since->day : 0) << ".." << (c.until ? c.until->day : 0);
  }
}

TEST(ReadHistory, NoHistoryIsNoLine) {
  testing::ScratchDir dir;
  HistoryRead read;
  EXPECT_TRUE(read_all({}, {}, &read).empty());
  EXPECT_FALSE(read.present);
}

}  // namespace
}  // namespace kelpday
