#include "cli/import.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/exit_status.h"
#include "cli/export.h"
#include "cli/import_input.h"
#include "cli/text_form_fixture.h"
#include "common/left_records_testing.h"
#include "platform/schedule_lock.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using namespace std::chrono_literals;
using testing::Rec;

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class ImportTest : public ::testing::Test {
 protected:
  ImportTest() { dir_.write("KELPDAY.CFG", std::string(124, '\0')); }
  // An import of `text` from standard input.
  int import_text(const std::string& text, int wait_seconds = 0, bool force = false) {
    // A file of no name, so the directory holds only what the import makes.
    const int fd = ::memfd_create("stdin", MFD_CLOEXEC);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    EXPECT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    const int status = import_fd("-", fd, wait_seconds, force);
    ::close(fd);
    return status;
  }
  int import_from(const std::string& file, int wait_seconds = 0) {
    return import_fd(file, -1, wait_seconds, false);
  }
  int import_fd(const std::string& file, int fd, int wait_seconds = 0, bool force = false) {
    out_.str("");
    err_.str("");
    return import_schedule(ImportRequest{file, wait_seconds, force, fd, true, today_}, out_, err_);
  }
  CivilDate today_ = make_date(2027, 1, 5);
  std::string exported() {
    std::ostringstream out, err;
    EXPECT_EQ(export_schedule("", out, err), 0) << err.str();
    return out.str();
  }
  // Temporary files left in the directory.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename();
      if (name.starts_with(".kelpday-")) names.push_back(name);
    }
    return names;
  }
  testing::ScratchDir dir_;
  std::ostringstream out_, err_;
};

TEST_F(ImportTest, ExportThenImportGivesBackEveryByte) {
  testing::RecordGenerator records(1990);
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += records.next();
  dir_.write("KELPDAY.DAT", bytes);
  // The text is taken before KELPDAY.DAT is overwritten, so the bytes compared below can come only
  // from the import.
  const std::string text = exported();
  dir_.write("KELPDAY.DAT", "something else");
  ASSERT_EQ(import_text(text), 0) << err_.str();
  // EXPECT_TRUE keeps a failure short: EXPECT_EQ would print both schedules, 5000 records of 34
  // bytes each.
  EXPECT_TRUE(dir_.read("KELPDAY.DAT") == bytes);
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "something else");
  EXPECT_EQ(out_.str(),
            "Imported 5000 records into KELPDAY.DAT; the previous schedule is in KELPDAY.BAK.\n");
  // Random fields make many records that never fire: each is only warned
  // of; the size of the schedule is told once.
  const std::string limit =
      "kelpday: warning: the schedule holds 5000 records, more than the 1,928 that the DOS "
      "programs can address: a DOS KELPDAY or KDYPACK must not use it";
  // The warnings are read line by line: the limit is counted wherever it stands, and any other
  // line must be about a record that never fires, so an unexpected message fails the test.
  std::istringstream told(err_.str());
  int limit_told = 0;
  for (std::string line; std::getline(told, line);) {
    if (line == limit) {
      ++limit_told;
      continue;
    }
    EXPECT_NE(line.find(": warning: the record never fires: "), std::string::npos) << line;
  }
  EXPECT_EQ(limit_told, 1) << err_.str();
}

TEST_F(ImportTest, AHandWrittenFileWithBlankLines) {
  dir_.write(
      "xmas.jsonl",
      "\n"
      R"({"kind":"copy","display":"XMAS","source":"XMASNEW","month":12,"day":25})"
      "\r\n  \n"
      R"({"kind":"rotate","display":"WELCOME","source":"WELC","mode":"weekday","arg":3,"count":3})");
  ASSERT_EQ(import_from("xmas.jsonl"), 0) << err_.str();
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), Rec({"XMAS", "XMASNEW", 3, 0, 0, 12, 25}).bytes() +
                                          Rec({"WELCOME", "WELC", 1, 2, 3, 0, 0, 0, 3}).bytes());
  // There was no schedule to keep.
  EXPECT_FALSE(dir_.exists("KELPDAY.BAK"));
  EXPECT_EQ(out_.str(), "Imported 2 records into KELPDAY.DAT.\n");
}

// A file written with DOS line ends: every line ends with CR LF, a blank
// one too.
TEST_F(ImportTest, CrLfLinesAndABlankCrLfLine) {
  ASSERT_EQ(import_text(R"({"kind":"copy","display":"XMAS","source":"XMASNEW","month":12,"day":25})"
                        "\r\n\r\n"
                        R"({"kind":"delete","display":"OLD","month":1,"day":1})"
                        "\r\n"),
            0)
      << err_.str();
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), Rec({"XMAS", "XMASNEW", 3, 0, 0, 12, 25}).bytes() +
                                          Rec({"OLD", "", 4, 0, 0, 1, 1}).bytes());
  EXPECT_EQ(out_.str(), "Imported 2 records into KELPDAY.DAT.\n");
  EXPECT_EQ(err_.str(), "");
}

// Every kind that names a display file needs its name; without one the
// line is refused and nothing changes.
TEST_F(ImportTest, AKindThatNamesADisplayFileNeedsItsName) {
  // A field that is absent and one that holds an empty string are both refused as no name.
  const char* const lines[] = {
      R"({"kind":"delete","month":1,"day":1})",
      R"({"kind":"delete","display":"","month":1,"day":1})",
      R"({"kind":"copy","source":"XMAS","month":12,"day":25})",
      R"({"kind":"move","source":"XMAS","month":12,"day":25})",
      R"({"kind":"rotate","source":"WELC","count":3})",
  };
  const std::string old = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    dir_.write("KELPDAY.DAT", old);
    EXPECT_EQ(import_text(std::string(line) + "\n"), 65);
    // Searching backwards from position 0 can match only at the start, so this fixes the file, the
    // line and the field but leaves the wording of the reason open.
    EXPECT_EQ(err_.str().rfind("<stdin>:1: \"display\": ", 0), 0u) << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), old);
    EXPECT_FALSE(dir_.exists("KELPDAY.BAK"));
  }
}

TEST_F(ImportTest, BadLinesAreAllToldAndNothingChanges) {
  const std::string old = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  dir_.write("KELPDAY.DAT", old);
  dir_.write("KELPDAY.BAK", "older");
  dir_.write("bad.jsonl",
             R"({"kind":"copy","display":"XMAS","source":"XMASNEW","month":12,"day":25})"
             "\n"
             R"({"kind":"copy","display":"XMAS.BBS","source":"X","month":12,"day":25})"
             "\n\n"
             "not json\n"
             R"({"kind":"move","display":"A","source":"B","day":99999})"
             "\n");
  EXPECT_EQ(import_from("bad.jsonl"), 65);
  EXPECT_EQ(err_.str(),
            "bad.jsonl:2: \"display\": the name holds a dot (\"XMAS.BBS\")\n"
            "bad.jsonl:4: not JSON: parse error at column 2: syntax error while parsing value - "
            "invalid literal; last read: 'no'\n"
            "bad.jsonl:5: \"day\" must be a whole number from 0 to 65535\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), old);
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "older");
  // Taking the lock would leave its file behind, so its absence shows that bad input is refused
  // before the lock is taken.
  EXPECT_FALSE(dir_.exists(kLockFileName));

  EXPECT_EQ(import_text("[]\n"), 65);
  // An array is valid JSON, so it gets a reason of its own and not a syntax error.
  EXPECT_EQ(err_.str(), "<stdin>:1: not a JSON object\n");
}

// Records that no date ever makes due are refused by the forms; an import
// keeps them, as the DOS programs did, and says so for each.
TEST_F(ImportTest, RecordsThatCanNeverFireAreKeptWithAWarning) {
  ASSERT_EQ(import_text(
                R"({"kind":"copy","display":"A","source":"A","month":13,"day":1})"
                "\n"
                R"({"kind":"move","display":"B","source":"B","month":2,"day":29})"
                "\n"
                R"({"kind":"delete","display":"C","month":2,"day":30})"
                "\n"
                R"({"kind":"rotate","display":"D","source":"D","mode":"weekday","arg":9,"count":2})"
                "\n"),
            0)
      << err_.str();
  EXPECT_EQ(err_.str(),
            "<stdin>:1: warning: the record never fires: month 13 never comes (1 to 12)\n"
            "<stdin>:3: warning: the record never fires: day 30 of month 2 never comes (1 to 29)\n"
            "<stdin>:4: warning: the record never fires: weekday 9 never comes (0 Sunday to 6 "
            "Saturday)\n");
  ASSERT_EQ(dir_.read("KELPDAY.DAT")->size(), 4u * 34);
  EXPECT_EQ(out_.str(), "Imported 4 records into KELPDAY.DAT.\n");
}

TEST_F(ImportTest, KeepsTheModeOfTheScheduleForBothFiles) {
  dir_.write("KELPDAY.DAT", "old");
  // With the common umask of 022 a new file would get 0644, so 0640 can tell a kept mode from a
  // default one.
  ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0640), 0);
  ASSERT_EQ(import_text(R"({"kind":"deleted"})"), 0) << err_.str();
  EXPECT_EQ(mode_of(dir_.at("KELPDAY.DAT")), 0640u);
  EXPECT_EQ(mode_of(dir_.at("KELPDAY.BAK")), 0640u);
  // A record of kind deleted with no other field is 34 zero bytes, which the symbolic link test
  // below relies on too.
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), std::string(34, '\0'));
}

TEST_F(ImportTest, GivesUpWhenTheScheduleIsBusy) {
  dir_.write("KELPDAY.DAT", "old");
  ScheduleLock other;
  // The lock is held by the same process that runs the import, so this test needs two ScheduleLock
  // objects to exclude each other within one process. The import below waits 0 seconds and gives
  // up at once.
  ASSERT_EQ(other.acquire(0ms), ScheduleLock::Status::held);
  EXPECT_EQ(import_text(R"({"kind":"deleted"})"), kExitBusy);
  EXPECT_NE(err_.str().find("the schedule is busy"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("nothing was changed"), std::string::npos) << err_.str();
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "old");
  EXPECT_FALSE(dir_.exists("KELPDAY.BAK"));
  other.release();
  // The same input goes in after the release, which shows that only the lock stood in its way.
  EXPECT_EQ(import_text(R"({"kind":"deleted"})"), 0) << err_.str();
}

TEST_F(ImportTest, FileErrorsChangeNothing) {
  EXPECT_EQ(import_from("missing.jsonl"), 2);
  EXPECT_EQ(err_.str(),
            "kelpday: cannot read missing.jsonl: No such file or directory; nothing was changed\n");

  // A schedule with the read-only attribute cannot be replaced.
  dir_.write("KELPDAY.DAT", "old");
  ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0444), 0);
  EXPECT_EQ(import_text(R"({"kind":"deleted"})"), 2);
  EXPECT_EQ(
      err_.str(),
      "kelpday: cannot write the schedule: KELPDAY.DAT: Permission denied; nothing was changed\n");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "old");
  EXPECT_FALSE(dir_.exists("KELPDAY.BAK"));

  // A backup that cannot be written stops the import before the schedule.
  ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0644), 0);
  dir_.mkdir("KELPDAY.BAK");
  EXPECT_EQ(import_text(R"({"kind":"deleted"})"), 2);
  EXPECT_EQ(
      err_.str(),
      "kelpday: cannot keep the schedule in KELPDAY.BAK: KELPDAY.BAK: Is a directory; nothing "
      "was changed\n");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "old");
  EXPECT_TRUE(leftovers().empty());
}

// Inputs that must change nothing: each with the status and what standard
// error tells.
TEST_F(ImportTest, InputsThatChangeNothing) {
  const std::string old = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  const std::string good = R"({"kind":"copy","display":"XMAS","source":"X","month":12,"day":25})";
  const std::string bom(kByteOrderMark);
  std::string unknown_keys = "{";
  for (int i = 0; i < 5000; ++i) unknown_keys += "\"k" + std::to_string(i) + "\":0,";
  unknown_keys += "\"kind\":\"copy\"}";
  std::string many_bad;
  for (int i = 0; i < 23; ++i) many_bad += "x\n";
  std::string many_bad_told;
  for (int i = 1; i <= 20; ++i) {
    many_bad_told += "<stdin>:" + std::to_string(i) +
                     ": not JSON: parse error at column 1: syntax error while parsing value - "
                     "invalid literal; last read: 'x'\n";
  }
  struct Case {
    const char* what;
    std::string input;
    int status;
    std::string told;
  };
  const Case cases[] = {
      {"a NUL byte", good.substr(0, 20) + std::string(1, '\0') + good.substr(20), 65,
       "<stdin>:1: a NUL byte at column 21\n"},
      {"a NUL byte after the object", good + std::string(1, '\0') + "junk", 65,
       "<stdin>:1: a NUL byte at column " + std::to_string(good.size() + 1) + "\n"},
      {"a byte order mark after the first line", good + "\n" + bom + good + "\n", 65,
       "<stdin>:2: a byte order mark (EF BB BF) is taken only at the start of the input\n"},
      {"two byte order marks", bom + bom + good, 65,
       "<stdin>:1: a byte order mark (EF BB BF) is taken only at the start of the input\n"},
      {"a line too long to be a record", good + "\n" + std::string(kMaxImportLine + 1, ' ') + good,
       65, "<stdin>:2: longer than 65536 bytes, not a record; the rest of the input is not read\n"},
      {"endless zeros", std::string(3 * kMaxImportLine, '\0'), 65,
       "<stdin>:1: longer than 65536 bytes, not a record; the rest of the input is not read\n"},
      {"thousands of keys: the first bad one is told", unknown_keys, 65,
       "<stdin>:1: unknown field \"k0\"\n"},
      {"a long value is cut", R"({"kind":")" + std::string(1000, 'z') + R"("})", 65,
       "<stdin>:1: unknown kind \"" + std::string(40, 'z') +
           "...\" (rotate, move, copy, delete, deleted or a number)\n"},
      {"a long unknown field is cut", R"({")" + std::string(1000, 'f') + R"(":1})", 65,
       "<stdin>:1: unknown field \"" + std::string(40, 'f') + "...\"\n"},
      {"a long token in a syntax error is cut", "{\"kind\":\"" + std::string(1000, 'r') + "\t\"}",
       65,
       "<stdin>:1: not JSON: parse error at column 1010: syntax error while parsing value - "
       "invalid "
       "string: control character U+0009 (HT) must be escaped to \\u0009 or \\t; last read: '\"" +
           std::string(39, 'r') + "...'\n"},
      {"more than 20 bad lines", many_bad, 65,
       many_bad_told + "<stdin>: 3 more bad lines not shown\n"},
      {"no records over a schedule of records", "\n  \n", 65,
       "kelpday: <stdin> holds no records, and KELPDAY.DAT holds 1 record; nothing was changed "
       "(--force imports an empty schedule)\n"},
  };
  for (const Case& c : cases) {
    dir_.write("KELPDAY.DAT", old);
    dir_.write("KELPDAY.BAK", "older");
    EXPECT_EQ(import_text(c.input), c.status) << c.what;
    EXPECT_EQ(err_.str(), c.told) << c.what;
    EXPECT_EQ(out_.str(), "") << c.what;
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), old) << c.what;
    EXPECT_EQ(dir_.read("KELPDAY.BAK"), "older") << c.what;
  }
  // The mark that opens the input is taken.
  EXPECT_EQ(import_text(bom + good + "\n"), 0) << err_.str();
}

// A standard input that cannot be read is a file error, never an empty input.
TEST_F(ImportTest, AStandardInputThatCannotBeReadChangesNothing) {
  const std::string old = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  dir_.write("KELPDAY.DAT", old);
  dir_.write("KELPDAY.BAK", "older");
  dir_.mkdir("a_dir");
  dir_.write("some_file", "");
  struct Case {
    const char* what;
    int fd;
    const char* reason;
  };
  const int directory = ::open(dir_.at("a_dir").c_str(), O_RDONLY | O_DIRECTORY);
  const int write_only = ::open(dir_.at("some_file").c_str(), O_WRONLY);
  const Case cases[] = {
      {"a directory", directory, "Is a directory"},
      {"write-only", write_only, "Bad file descriptor"},
      {"closed", 1000, "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(import_fd("-", c.fd), 2) << c.what;
    EXPECT_EQ(err_.str(),
              std::string("kelpday: cannot read <stdin>: ") + c.reason + "; nothing was changed\n")
        << c.what;
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), old) << c.what;
    EXPECT_EQ(dir_.read("KELPDAY.BAK"), "older") << c.what;
  }
  ::close(directory);
  ::close(write_only);
  EXPECT_FALSE(dir_.exists(kLockFileName));
}

TEST_F(ImportTest, AnEmptyScheduleOnlyWithForceAndNeverAsTheBackup) {
  const std::string old = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  dir_.write("KELPDAY.DAT", old);
  ASSERT_EQ(import_text("", 0, true), 0) << err_.str();
  EXPECT_EQ(out_.str(),
            "Imported 0 records into KELPDAY.DAT; the previous schedule is in KELPDAY.BAK.\n");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "");
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), old);
  // Again: the empty schedule does not take the backup's place.
  ASSERT_EQ(import_text("", 0, true), 0) << err_.str();
  EXPECT_EQ(out_.str(), "Imported 0 records into KELPDAY.DAT.\n");
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), old);
  // Nor is an empty schedule kept when records come in.
  ASSERT_EQ(import_text(R"({"kind":"deleted"})"), 0) << err_.str();
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), old);
}

// The records imported are this side's: KELPDAY.RUN's digests become
// theirs, as of the day of the import, so a catch-up makes up their days.
TEST_F(ImportTest, TheRecordsImportedAreWhatThisSideLeft) {
  const std::string old = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  dir_.write("KELPDAY.DAT", old);
  dir_.write("KELPDAY.RUN", "2027-01-01\r\nleft 2027-01-01 1 00000000\r\n");
  ASSERT_EQ(
      import_text(
          R"({"kind":"deleted"})"
          "\n"
          R"({"kind":"rotate","display":"W","source":"W","mode":"days","arg":7,"stamp":13516,"stamp_form":"dos"})"),
      0)
      << err_.str();
  const std::string bytes = dir_.read("KELPDAY.DAT").value();
  ASSERT_EQ(bytes.size(), 2 * kRecordSize);
  const ScheduleRecord rotated =
      decode_record(reinterpret_cast<const std::uint8_t*>(bytes.data()) + kRecordSize);
  EXPECT_EQ(rotated.last_run_or_month, 39);  // 2027-01-03, a day count made a DOS stamp
  EXPECT_EQ(dir_.read("KELPDAY.RUN"),
            "2027-01-01\r\n" + testing::ran_state("2027-01-05", bytes).substr(12));
}

TEST_F(ImportTest, ASymbolicLinkToTheScheduleStaysOneAndItsFileIsReplaced) {
  dir_.mkdir("shared");
  dir_.write("shared/sched.dat", "old");
  // A relative target is resolved from the directory that holds the link, so the link leads to
  // shared/sched.dat beside it.
  ASSERT_EQ(::symlink("shared/sched.dat", dir_.at("KELPDAY.DAT").c_str()), 0);
  ASSERT_EQ(import_text(R"({"kind":"deleted"})"), 0) << err_.str();
  struct stat st {};
  // lstat() describes the link itself; stat() would follow it and report a regular file even for
  // an intact link.
  ASSERT_EQ(::lstat(dir_.at("KELPDAY.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir_.read("shared/sched.dat"), std::string(34, '\0'));
  // The backup is the old file itself, not a second link to the new one.
  ASSERT_EQ(::lstat(dir_.at("KELPDAY.BAK").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "old");
}

// From the first bad line on, the import is refused: a record after it is
// neither kept nor warned about, one before it still is warned about.
TEST_F(ImportTest, NoRecordAfterTheFirstBadLineIsWarnedAbout) {
  const std::string never = R"({"kind":"copy","display":"A","source":"A","month":13,"day":1})";
  const std::string old = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  dir_.write("KELPDAY.DAT", old);
  EXPECT_EQ(import_text(never + "\nnot json\n" + never + "\n" + never + "\n"), 65);
  EXPECT_EQ(err_.str(),
            "<stdin>:1: warning: the record never fires: month 13 never comes (1 to 12)\n"
            "<stdin>:2: not JSON: parse error at column 2: syntax error while parsing value - "
            "invalid literal; last read: 'no'\n");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), old);
}

// An import that changes nothing writes no history: bad lines, or no
// records over a schedule that holds some.
TEST_F(ImportTest, AnImportRefusedWritesNoHistory) {
  dir_.write("KELPDAY.DAT", Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes());
  for (const char* input : {"not json\n", "\n  \n", ""}) {
    EXPECT_EQ(import_text(input), 65) << input;
    EXPECT_FALSE(dir_.exists("KELPDAY.HIS")) << input;
    EXPECT_FALSE(dir_.exists("KELPDAY.HIJ")) << input;
  }
  // An import made has its lines.
  ASSERT_EQ(import_text(R"({"kind":"deleted"})"), 0) << err_.str();
  EXPECT_TRUE(dir_.exists("KELPDAY.HIS"));
}

}  // namespace
}  // namespace kelpday
