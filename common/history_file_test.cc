#include "common/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <ctime>
#include <string>
#include <vector>

#include "common/history_testing.h"
#include "common/history_writer.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::at;
using testing::change;
using testing::line_at;
using testing::read_all;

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
    EXPECT_EQ(names, c.names) << (c.since ? c.since->day : 0) << ".."
                              << (c.until ? c.until->day : 0);
  }
}

TEST(ReadHistory, NoHistoryIsNoLine) {
  testing::ScratchDir dir;
  HistoryRead read;
  EXPECT_TRUE(read_all({}, {}, &read).empty());
  EXPECT_FALSE(read.present);
}

// A KELPDAY.HIS that is not the history's plain file, as the writer and the
// reader meet it: what each says, and what the history holds after a write.
TEST(HistoryFile, HostileFilesAreRefusedOrLeftAsTheyAre) {
  const std::string good = line_at(at(2027, 12, 24), "GOOD");
  std::string cr_only;  // lines ended by a CR alone
  for (const char* name : {"A", "B", "C", "D", "E"}) {
    std::string line = line_at(at(2027, 12, 24), name);
    cr_only += line.substr(0, line.size() - 1);
  }
  const std::string long_tail(kHistoryLineMaxBytes + 1, 'x');
  struct Case {
    const char* what;
    std::function<void(const testing::ScratchDir&)> make;
    std::string told;                 // the writer's warning
    std::string problem;              // the reader's, before and after the write
    std::vector<std::string> names;   // the entries after the write
    std::uint64_t passed_over = 0;    // the lines passed over then
    std::optional<std::string> left;  // the bytes the write must leave before its line
  };
  const auto file = [](std::string bytes) {
    return [bytes](const testing::ScratchDir& d) { d.write(kHistoryFileName, bytes); };
  };
  const std::string his = kHistoryFileName;
  const Case cases[] = {
      {"symbolic link",
       [&](const testing::ScratchDir& d) {
         d.write("OTHER", good);
         ASSERT_EQ(::symlink("OTHER", d.at(his).c_str()), 0);
       },
       "cannot write the history: KELPDAY.HIS: a symbolic link",
       "KELPDAY.HIS: a symbolic link",
       {},
       0,
       {}},
      {"dangling symbolic link",
       [&](const testing::ScratchDir& d) { ASSERT_EQ(::symlink("NOWHERE", d.at(his).c_str()), 0); },
       "cannot write the history: KELPDAY.HIS: a symbolic link",
       "KELPDAY.HIS: a symbolic link",
       {},
       0,
       {}},
      {"hard link",
       [&](const testing::ScratchDir& d) {
         d.write("OTHER", good);
         ASSERT_EQ(::link(d.at("OTHER").c_str(), d.at(his).c_str()), 0);
       },
       "cannot write the history: KELPDAY.HIS: has 2 links",
       "KELPDAY.HIS: has 2 links",
       {},
       0,
       {}},
      {"FIFO",
       [&](const testing::ScratchDir& d) { ASSERT_EQ(::mkfifo(d.at(his).c_str(), 0644), 0); },
       "cannot write the history: KELPDAY.HIS: not a regular file (a FIFO)",
       "KELPDAY.HIS: not a regular file (a FIFO)",
       {},
       0,
       {}},
      {"directory",
       [&](const testing::ScratchDir& d) { d.mkdir(his); },
       "cannot write the history: KELPDAY.HIS: Is a directory",
       "KELPDAY.HIS: Is a directory",
       {},
       0,
       {}},
      {"lines ended by a CR alone",
       file(cr_only),
       "KELPDAY.HIS: ends in bytes that are not a line of the history: left as they are, "
       "the new lines start on a line of their own",
       "",
       {"NEW"},
       1,
       cr_only + "\n"},
      {"a tail longer than a line",
       file(good + long_tail),
       "KELPDAY.HIS: ends in bytes that are not a line of the history: left as they are, "
       "the new lines start on a line of their own",
       "",
       {"GOOD", "NEW"},
       1,
       good + long_tail + "\n"},
      {"a cut line of the longest length",
       file(good + std::string(kHistoryLineMaxBytes, 'x')),
       "",
       "",
       {"GOOD", "NEW"},
       0,
       good},
      {"a file over the prune size, sparse",
       [&](const testing::ScratchDir& d) {
         const int fd = ::open(d.at(his).c_str(), O_WRONLY | O_CREAT, 0644);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kHistoryMaxBytes)), 0);
         const std::string tail = "\n" + good;
         ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(kHistoryMaxBytes)),
                   static_cast<ssize_t>(tail.size()));
         ASSERT_EQ(::close(fd), 0);
       },
       "",
       "",
       {"GOOD", "NEW"},
       0,
       good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchDir dir;
    c.make(dir);
    const std::optional<std::string> other = dir.read("OTHER");
    const auto read = [] {
      HistoryRead r;
      std::vector<std::string> names;
      r = read_history({}, {}, [&](const HistoryEntry& e) { names.push_back(e.name); });
      return std::pair{r, names};
    };
    EXPECT_EQ(read().first.problem, c.problem);
    std::vector<std::string> told;
    {
      HistoryWriter h(
          "run", [&](const std::string& m) { told.push_back(m); }, [] { return at(2027, 12, 25); });
      h.add(change(0, "NEW", "copy", "A", "B"));
      h.flush();
      h.add(change(1, "NEXT", "copy", "A", "B"));  // after a warning: told once
    }
    EXPECT_EQ(told, c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told});
    EXPECT_EQ(dir.read("OTHER"), other);  // a file behind a link is untouched
    const auto [after, names] = read();
    EXPECT_EQ(after.problem, c.problem);
    if (!c.problem.empty()) continue;
    std::vector<std::string> expected = c.names;
    expected.push_back("NEXT");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(after.passed_over, c.passed_over);
    const std::optional<std::string> bytes = dir.read(kHistoryFileName);
    ASSERT_TRUE(bytes);
    EXPECT_LE(bytes->size(), kHistoryPrunedBytes);
    ASSERT_TRUE(c.left);
    EXPECT_EQ(bytes->substr(0, c.left->size()), *c.left);
    EXPECT_EQ(bytes->substr(c.left->size(), 20), "2027-12-25 00:05:01\t");
  }
}

// The reader keeps no more than a line of a line without an end, however
// long, and passes over it.
TEST(ReadHistory, ALineLongerThanAnyIsPassedOver) {
  testing::ScratchDir dir;
  const std::string good = line_at(at(2027, 12, 24), "GOOD");
  for (const std::size_t extra : {std::size_t{0}, std::size_t{3} << 20}) {
    SCOPED_TRACE(extra);
    dir.write(kHistoryFileName, good + std::string(kHistoryLineMaxBytes + extra, 'y') + "\r\n" +
                                    good + std::string(kHistoryLineMaxBytes + extra, 'z'));
    HistoryRead read;
    EXPECT_EQ(testing::read_all({}, {}, &read).size(), 2u);
    EXPECT_EQ(read.passed_over, 2u);
  }
}

// A line that the reader's 1 MiB block ends in the middle of is read whole,
// wherever in the line the block ends.
TEST(ReadHistory, ALineAcrossTheEndOfABlockIsReadWhole) {
  const std::string line = line_at(at(2027, 12, 24), "CROSS");
  const std::string filler = line_at(at(2027, 12, 23), "FILL");
  for (const std::size_t cut :
       {std::size_t{1}, line.size() / 2, line.size() - 2, line.size() - 1}) {
    SCOPED_TRACE(cut);
    testing::ScratchDir dir;
    // Fillers, then a padding line that puts the block's end `cut` bytes
    // into the line.
    const std::size_t before = (1u << 20) - cut;
    std::string text;
    while (text.size() + 2 * filler.size() < before) text += filler;
    const std::size_t pad = before - text.size();
    HistoryEntry padding =
        change(1, std::string(pad - filler.size() + 4, 'P'), "copy", "KDAT\\A.CLR", "BBS\\A.CLR");
    padding.time = at(2027, 12, 23);
    padding.program = "run";
    text += format_history_line(padding);
    ASSERT_EQ(text.size(), before);
    dir.write(kHistoryFileName, text + line + filler);
    HistoryRead read;
    const std::vector<HistoryEntry> all = read_all(make_date(2027, 12, 24), {}, &read);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "CROSS");
    EXPECT_EQ(read.passed_over, 0u);
  }
}

}  // namespace
}  // namespace kelpday
