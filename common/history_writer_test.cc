#include "common/history_writer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/history_testing.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::at;
using testing::change;
using testing::line_at;
using testing::read_all;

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
  for (const HistoryEntry& line :
       file_history_lines("pack", "KDYTEMP.220", "KELPDAY.DAT", 10, 3, 0, {})) {
    second.add(line);
  }
  second.flush();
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
    int first_age;  // days before today of the oldest line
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
  HistoryWriter h(
      "run", [&](const std::string& m) { told.push_back(m); }, [] { return at(2027, 12, 25); });
  h.add(change(0, "A", "copy", "A", "B"));
  h.flush();
  h.add(change(1, "B", "copy", "A", "B"));
  h.flush();
  EXPECT_TRUE(h.failed());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "cannot write the history: KELPDAY.HIS: Is a directory");
}

TEST(FileHistoryLines, TellTheChangeAsItStood) {
  struct Case {
    const char* failure;
    bool stood;
    const char* change_result;
    std::uint64_t changed, failed;
    const char* total_result;
    const char* total_reason;
  };
  const Case cases[] = {
      {"", false, "ok", 3, 1, "failed", ""},
      {"KELPDAY.DAT: No space left on device", false, "failed", 0, 1, "failed", ""},
      // A later step failed after the new file took its place.
      {"KELPDAY.CFG: Input/output error", true, "ok", 3, 1, "failed",
       "KELPDAY.CFG: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.failure) + (c.stood ? " stood" : ""));
    const std::vector<HistoryEntry> lines =
        file_history_lines("convert", "KELPDAY.CFG", "KELPDAY.DAT", 4, 3, 1, c.failure, c.stood);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].type, HistoryType::change);
    EXPECT_EQ(lines[0].to, "KELPDAY.DAT");
    EXPECT_EQ(lines[0].result, c.change_result);
    EXPECT_EQ(lines[0].reason, c.stood ? "" : c.failure);
    EXPECT_EQ(lines[1].type, HistoryType::total);
    EXPECT_EQ(lines[1].records, 4u);
    EXPECT_EQ(lines[1].changed, c.changed);
    EXPECT_EQ(lines[1].failed, c.failed);
    EXPECT_EQ(lines[1].result, c.total_result);
    EXPECT_EQ(lines[1].reason, c.total_reason);
  }
  EXPECT_EQ(file_history_lines("pack", "KDYTEMP.220", "KELPDAY.DAT", 4, 2, 0, {})[1].result, "ok");
}

// The lines wait in memory until 1 MiB of them does, then go to the disk at
// once: those are not lost when the program then ends without a flush (a
// fatal exit runs no destructor), and those after them wait.
TEST(HistoryWriter, AMebibyteOfLinesIsWrittenWithoutAFlush) {
  testing::ScratchDir dir;
  HistoryEntry e = change(1, "NEWS", "copy", "KDAT\\NEWS.BBS", "BBS\\NEWS.BBS");
  e.time = at(2027, 12, 25);
  e.program = "run";
  const std::size_t line = format_history_line(e).size();
  const std::size_t first = ((1u << 20) + line - 1) / line;  // the lines that reach 1 MiB
  for (const std::size_t lines : {first - 1, first, first + 5}) {
    SCOPED_TRACE(lines);
    ::unlink(dir.at(kHistoryFileName).c_str());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HistoryWriter h("run", nullptr, [] { return at(2027, 12, 25); });
      for (std::size_t i = 0; i < lines; ++i) h.add(e);
      ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    const std::size_t written = lines < first ? 0 : first;
    EXPECT_EQ(dir.read(kHistoryFileName).value_or("").size(), written * line);
    EXPECT_EQ(read_all().size(), written);
  }
}

}  // namespace
}  // namespace kelpday
