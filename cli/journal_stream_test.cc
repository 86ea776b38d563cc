// Lines to the journal: each whole, after its priority; JOURNAL_STREAM
// recognised only for the file it names.
#include "cli/journal_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <sstream>

#include "platform/scratch_dir.h"

namespace kelpday::testing {
namespace {

TEST(PriorityLines, EachLineCarriesItsPriority) {
  std::ostringstream journal;
  PriorityLines lines(journal.rdbuf());
  std::ostream err(&lines);
  err << "kelpday: #3 NEWS: cannot copy A to B: A: No such file or directory\n";
  err << "kelpday: warning: "
      << "cannot write the history"
      << ": reason\n";
  err << "kelpday: note: the agenda stops at 9999-12-31\n";
  err << "KELPDAY 2.20: File I/O Error\n";
  set_next_line_priority(err, kPriorityInfo);
  err << "kelpday: 5 records due, none failed\n";
  err << "kelpday: a line" << std::flush << " flushed in its middle\n";
  EXPECT_EQ(journal.str(),
            "<3>kelpday: #3 NEWS: cannot copy A to B: A: No such file or directory\n"
            "<4>kelpday: warning: cannot write the history: reason\n"
            "<5>kelpday: note: the agenda stops at 9999-12-31\n"
            "<3>KELPDAY 2.20: File I/O Error\n"
            "<6>kelpday: 5 records due, none failed\n"
            "<3>kelpday: a line flushed in its middle\n");
  EXPECT_TRUE(writes_to_journal(err));
}

TEST(PriorityLines, AStreamThatIsNotTheJournalIsLeftAlone) {
  std::ostringstream err;
  set_next_line_priority(err, kPriorityInfo);
  err << "kelpday: 5 records due, none failed\n";
  EXPECT_EQ(err.str(), "kelpday: 5 records due, none failed\n");
  EXPECT_FALSE(writes_to_journal(err));
}

TEST(JournalStream, MatchesOnlyTheFileItNames) {
  ScratchDir dir;
  dir.write("journal", "");
  dir.write("other", "");
  const int fd = ::open(dir.at("journal").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat st, other;
  ASSERT_EQ(::fstat(fd, &st), 0);
  ASSERT_EQ(::stat(dir.at("other").c_str(), &other), 0);
  const std::string dev = std::to_string(st.st_dev);
  const std::string ino = std::to_string(st.st_ino);
  EXPECT_TRUE(journal_stream_matches((dev + ":" + ino).c_str(), fd));
  for (const std::string& no : {dev + ":" + std::to_string(other.st_ino), ino + ":" + dev,
                                dev + ":" + ino + "x", dev, std::string(), std::string(":")}) {
    EXPECT_FALSE(journal_stream_matches(no.c_str(), fd)) << no;
  }
  EXPECT_FALSE(journal_stream_matches(nullptr, fd));
  ::close(fd);
}

}  // namespace
}  // namespace kelpday::testing
