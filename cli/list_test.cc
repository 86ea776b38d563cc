#include "cli/list.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/record_json.h"
#include "cli/schedule_reader.h"
#include "cli/text_form_fixture.h"
#include "common/dos_record_limit.h"
#include "platform/scratch_dir.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

using testing::Rec;

ScheduleRecord decoded(const Rec& rec) {
  return decode_record(testing::to_array<RecordBytes>(rec.bytes()).data());
}

// getline drops the newline and yields no empty line after a final one, so the size is the number
// of printed lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ListWhen, SaysWhenARecordFires) {
  const std::uint16_t march_10 = day_stamp(make_date(2027, 3, 10));
  struct Case {
    Rec rec;
    const char* words;
  };
  const Case cases[] = {
      {{"W", "W", 1, 1, 7, march_10}, "every 7 days, last 2027-03-10"},
      // DOS stamps: the latest date up to 2027-06-01 that has them.
      {{"W", "W", 1, 1, 7, 389}, "every 7 days, last 2026-12-20 DOS"},
      {{"W", "W", 1, 1, 99, 37}, "every 99 days, last 2027-01-01 DOS"},
      {{"W", "W", 1, 1, 7, 188}, "every 7 days, last 2027-06-01 DOS"},
      {{"W", "W", 1, 1, 7, 189}, "every 7 days, last 2026-06-03 DOS"},
      {{"W", "W", 1, 1, 7, 13507}, "every 7 days, last 2026-12-25"},
      {{"W", "W", 1, 1, 1, 0}, "every day, last never"},  // never rotated
      {{"W", "W", 1, 1, 0, 65535}, "every 0 days, last 2169-06-06"},
      {{"W", "W", 1, 2, 3}, "Wednesdays"},
      {{"W", "W", 1, 2, 0}, "Sundays"},
      {{"W", "W", 1, 2, 7}, "never (weekday 7)"},
      {{"W", "W", 1, 0, 5}, "each run"},
      {{"W", "W", 1, 9}, "each run"},
      {{"X", "X", 3, 0, 0, 12, 25}, "on 25 Dec"},
      {{"X", "X", 2, 0, 0, 1, 1}, "on 1 Jan"},
      {{"X", "", 4, 0, 0, 2, 29}, "on 29 Feb"},
      {{"X", "X", 3, 0, 0, 2, 30}, "never (month 2, day 30)"},
      {{"X", "X", 3, 0, 0, 13, 1}, "never (month 13, day 1)"},
      {{"X", "X", 3, 0, 0, 0, 1}, "never (month 0, day 1)"},
      {{"X", "X", 3, 0, 0, 6, 0}, "never (month 6, day 0)"},
      {{"deleted", "X", 0, 1, 7}, ""},
      {{"X", "X", 5}, "never (unknown kind)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(when_in_words(decoded(c.rec), make_date(2027, 6, 1)), c.words);
  }
}

class ListTest : public ::testing::Test {
 protected:
  // Both streams are emptied first, so a test can rewrite the file and list again without seeing
  // the earlier output.
  int list() {
    out_.str("");
    err_.str("");
    return list_schedule(make_date(2027, 6, 1), out_, err_);
  }
  testing::ScratchDir dir_;
  std::ostringstream out_, err_;
};

TEST_F(ListTest, OneLineForEveryRecord) {
  const std::uint16_t march_10 = day_stamp(make_date(2027, 3, 10));
  std::string bytes;
  for (const Rec& r :
       {Rec{"WELCOME", "WELC", 1, 1, 7, march_10, 0, 0, 5, 2},
        Rec{"XMAS", "XMASNEW", 3, 0, 0, 12, 25}, Rec{"deleted", "OLD", 0, 2, 3, 0, 0, 0, 4, 1},
        Rec{"MENU", "MENU", 1, 2, 3, 0, 0, 1, 3, 0}, Rec{"ABCDEFGHI", "N\x82\x01", 9}}) {
    bytes += r.bytes();
  }
  dir_.write("KELPDAY.DAT", bytes + "tail");
  ASSERT_EQ(list(), 0);
  EXPECT_EQ(out_.str(),
            "REC  KIND    DISPLAY   SOURCE    WHEN                                 NEXT COUNT\n"
            "000  rotate  WELCOME   WELC      every 7 days, last 2027-03-10           2     5\n"
            "001  copy    XMAS      XMASNEW   on 25 Dec\n"
            "002  deleted deleted   OLD\n"
            "003  rotate  MENU      MENU      Wednesdays                              0     3\n"
            "004  9       ABCDEFGHI N??       never (unknown kind)\n");
  EXPECT_EQ(err_.str(),
            "kelpday: KELPDAY.DAT ends in 4 bytes of an incomplete record, which is not listed\n");
}

TEST_F(ListTest, LinesFitEightyColumnsAcrossBlocks) {
  // The widest row there is, over more records than one read takes.
  const Rec widest{"ABCDEFGHI", "ABCDEFGHI", 1, 1, 65535, 65534, 0, 0, 65535, 65535};
  // With 1,928 records to a block this is 3,866: two full blocks and a partial third, with indexes
  // that need four digits.
  const std::size_t count = 2 * kRecordsPerBlock + 10;
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += widest.bytes();
  dir_.write("KELPDAY.DAT", bytes);
  ASSERT_EQ(list(), 0);
  const std::vector<std::string> lines = lines_of(out_.str());
  ASSERT_EQ(lines.size(), count + 1);
  // This row is exactly 80 characters long, so one more column anywhere would break the limit.
  // Stamp 65534 is the day before the highest stamp's 2169-06-06.
  EXPECT_EQ(lines.back(),
            "3865  rotate  ABCDEFGHI ABCDEFGHI every 65535 days, last 2169-06-05  65535 65535");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(err_.str(),
            "kelpday: warning: the schedule holds 3866 records, more than the 1,928 that the DOS "
            "programs can address: a DOS KELPDAY or KDYPACK must not use it\n");
}

TEST_F(ListTest, WarnsPastWhatTheDosProgramsAddress) {
  const std::string record = Rec{"XMAS", "XMASNEW", 3, 0, 0, 12, 25}.bytes();
  std::string bytes;
  // The limit itself is still allowed: 1,928 records give no warning, and one more does.
  for (std::uint64_t i = 0; i < kDosRecordLimit; ++i) bytes += record;
  dir_.write("KELPDAY.DAT", bytes);
  ASSERT_EQ(list(), 0);
  EXPECT_EQ(err_.str(), "");
  dir_.write("KELPDAY.DAT", bytes + record);
  ASSERT_EQ(list(), 0);
  // The 1,929 records and the header line: the warning does not shorten the list.
  EXPECT_EQ(lines_of(out_.str()).size(), kDosRecordLimit + 2);
  EXPECT_EQ(err_.str(),
            "kelpday: warning: the schedule holds 1929 records, more than the 1,928 that the DOS "
            "programs can address: a DOS KELPDAY or KDYPACK must not use it\n");
}

// The REC column is as wide as the last index: three digits up to 1,000
// records, four from 1,001.
TEST_F(ListTest, TheIndexColumnFitsTheLastIndex) {
  struct Case {
    std::size_t count;
    const char* header;  // how the header line starts
    const char* first;   // the index of the first line and of the last
    const char* last;
  };
  const Case cases[] = {
      {1, "REC  KIND    DISPLAY", "000", "000"},
      {1000, "REC  KIND    DISPLAY", "000", "999"},
      {1001, " REC  KIND    DISPLAY", " 000", "1000"},
  };
  const std::string xmas = Rec{"XMAS", "XMASNEW", 3, 0, 0, 12, 25}.bytes();
  const std::string row = "  copy    XMAS      XMASNEW   on 25 Dec";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::string bytes;
    for (std::size_t i = 0; i < c.count; ++i) bytes += xmas;
    dir_.write("KELPDAY.DAT", bytes);
    ASSERT_EQ(list(), 0);
    const std::vector<std::string> lines = lines_of(out_.str());
    ASSERT_EQ(lines.size(), c.count + 1);
    // rfind with position 0 matches only at the start of the line, so the leading space of the
    // four-digit header counts.
    EXPECT_EQ(lines.front().rfind(c.header, 0), 0u) << lines.front();
    EXPECT_EQ(lines[1], c.first + row);
    EXPECT_EQ(lines.back(), c.last + row);
    EXPECT_EQ(err_.str(), "");
  }
}

// A schedule that is not there is no error: the status is 0 and the notice goes to the output
// stream. For the empty file only the number of lines is checked.
TEST_F(ListTest, MissingAndEmptySchedules) {
  ASSERT_EQ(list(), 0);
  EXPECT_EQ(out_.str(), "No KELPDAY.DAT: the schedule has no records.\n");
  dir_.write("kelpday.dat", "");
  ASSERT_EQ(list(), 0);
  EXPECT_EQ(lines_of(out_.str()).size(), 1u);
}

TEST_F(ListTest, AnUnreadableScheduleIsAFileError) {
  // A directory of that name fails with a reason other than "not there", so it must not pass for
  // an empty schedule.
  dir_.mkdir("KELPDAY.DAT");
  EXPECT_EQ(list(), 2);
  EXPECT_EQ(err_.str(), "kelpday: cannot read the schedule: KELPDAY.DAT: Is a directory\n");
}

}  // namespace
}  // namespace kelpday
