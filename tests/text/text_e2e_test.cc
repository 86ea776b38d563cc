// kelpday --list, --export and --import as a program: what they print, the
// files they leave and their exit status, in a scratch directory with the
// schedule in BBS/ (reached with -C) or in the directory itself. Faults are
// made for real with strace and /dev/full.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

#include "cli/text_form_fixture.h"
#include "platform/schedule_lock.h"
#include "platform/scratch_dir.h"
#include "tests/tools/program.h"

namespace kelpday::testing {
namespace {

using namespace std::chrono_literals;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class TextE2e : public ::testing::Test {
 protected:
  // Both directories are a schedule's: each holds a KELPDAY.CFG.
  TextE2e() {
    dir_.mkdir("BBS");
    dir_.write("KELPDAY.CFG", std::string(124, '\0'));
    dir_.write("BBS/KELPDAY.CFG", std::string(124, '\0'));
  }

  // Runs kelpday with `args`, standard input from the file `input` when
  // given, standard error kept apart; `wrap` puts a command in front.
  Result kelpday(const std::vector<std::string>& args, const std::string& input = "/dev/null",
                 std::vector<std::string> wrap = {}) {
    std::vector<std::string> cmd = {
        "sh", "-c",
        "exec \"$@\" <" + shell_quote(input) + " 2>" + shell_quote(dir_.at("stderr.txt")), "sh"};
    cmd.insert(cmd.end(), wrap.begin(), wrap.end());
    cmd.push_back(KELPDAY_PATH);
    cmd.insert(cmd.end(), args.begin(), args.end());
    const Outcome o = run_program(cmd);
    return {o.status, o.output, dir_.read("stderr.txt").value_or("")};
  }

  ScratchDir dir_;
};

TEST_F(TextE2e, ExportThenImportGivesBackTheFileByteForByte) {
  RecordGenerator records(34);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += records.next();
  dir_.write("BBS/KELPDAY.DAT", bytes + "partial");

  const Result to_file = kelpday({"--export", "-C", "BBS", "schedule.jsonl"});
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(
      to_file.err,
      "kelpday: KELPDAY.DAT ends in 7 bytes of an incomplete record, which is not exported\n");
  const std::string text = dir_.read("BBS/schedule.jsonl").value_or("");
  EXPECT_EQ(lines_of(text).size(), 3000u);

  const Result to_stdout = kelpday({"-C", "BBS", "--export"});
  ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_TRUE(to_stdout.out == text);

  const Result back = kelpday({"--import", "schedule.jsonl", "--directory=BBS", "-v"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.out,
            "Imported 3000 records into KELPDAY.DAT; the previous schedule is in KELPDAY.BAK.\n");
  EXPECT_TRUE(dir_.read("BBS/KELPDAY.DAT") == bytes);
  EXPECT_TRUE(dir_.read("BBS/KELPDAY.BAK") == bytes + "partial");
  EXPECT_TRUE(dir_.exists("BBS/KELPDAY.LCK"));

  // From standard input, over the schedule just written: the same bytes.
  const Result from_stdin = kelpday({"-C", "BBS", "--import", "-"}, dir_.at("BBS/schedule.jsonl"));
  ASSERT_EQ(from_stdin.status, 0) << from_stdin.err;
  EXPECT_EQ(from_stdin.out, "");  // a cron job's import mails nothing
  EXPECT_TRUE(dir_.read("BBS/KELPDAY.DAT") == bytes);
  EXPECT_TRUE(dir_.read("BBS/KELPDAY.BAK") == bytes);
}

TEST_F(TextE2e, AHandWrittenLineIsACompleteSchedule) {
  dir_.write("xmas.jsonl",
             R"({"kind":"copy","display":"XMAS","source":"XMASNEW","month":12,"day":25})"
             "\n");
  const Result r = kelpday({"--import", "-", "-C", "BBS", "--verbose"}, dir_.at("xmas.jsonl"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Imported 1 record into KELPDAY.DAT.\n");
  EXPECT_EQ(dir_.read("BBS/KELPDAY.DAT"), (Rec{"XMAS", "XMASNEW", 3, 0, 0, 12, 25}.bytes()));
  EXPECT_FALSE(dir_.exists("BBS/KELPDAY.BAK"));

  const Result list = kelpday({"--list", "-C", "BBS"});
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out,
            "REC  KIND    DISPLAY   SOURCE    WHEN                                 NEXT COUNT\n"
            "000  copy    XMAS      XMASNEW   on 25 Dec\n");
}

TEST_F(TextE2e, ListShowsEveryRecordInEightyColumns) {
  std::string bytes;
  for (const Rec& r :
       {Rec{"WELCOME", "WELC", 1, 2, 3, 0, 0, 0, 4, 1}, Rec{"deleted", "OLD", 0, 1, 7, 100},
        Rec{"NEWS", "NEWS", 1, 0, 0, 0, 0, 1, 2, 0}, Rec{"BULL", "", 4, 0, 0, 1, 31},
        Rec{"ABCDEFGHI", "ABCDEFGHI", 1, 1, 65535, 65535, 0, 0, 65535, 65535}}) {
    bytes += r.bytes();
  }
  dir_.write("BBS/KELPDAY.DAT", bytes);
  const Result r = kelpday({"-C", "BBS", "--list"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "REC  KIND    DISPLAY   SOURCE    WHEN                                 NEXT COUNT\n"
            "000  rotate  WELCOME   WELC      Wednesdays                              1     4\n"
            "001  deleted deleted   OLD\n"
            "002  rotate  NEWS      NEWS      each run                                0     2\n"
            "003  delete  BULL                on 31 Jan\n"
            "004  rotate  ABCDEFGHI ABCDEFGHI every 65535 days, last 2169-06-06   65535 65535\n");
  for (const std::string& line : lines_of(r.out)) EXPECT_LE(line.size(), 80u);
  EXPECT_EQ(r.err, "");
}

TEST_F(TextE2e, BadLinesAreToldAndChangeNothing) {
  const std::string old = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  dir_.write("BBS/KELPDAY.DAT", old);
  dir_.write("BBS/bad.jsonl",
             R"({"kind":"copy","display":"XMAS","source":"XMASNEW","month":12,"day":25})"
             "\n"
             R"({"kind":"copy","display":"../ETC","source":"X"})"
             "\n"
             "\n"
             R"({"kind":"rotate","display":"W","source":"W","mode":"hourly"})"
             "\n"
             R"({"kind":"copy","display":"XMAS","source":"X","month":70000})"
             "\n");
  const Result r = kelpday({"-C", "BBS", "--import", "bad.jsonl"});
  EXPECT_EQ(r.status, 65);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "bad.jsonl:2: \"display\": the name holds a dot (\"../ETC\")\n"
            "bad.jsonl:4: unknown mode \"hourly\" (each-run, days, weekday or a number)\n"
            "bad.jsonl:5: \"month\" must be a whole number from 0 to 65535\n");
  EXPECT_EQ(dir_.read("BBS/KELPDAY.DAT"), old);
  EXPECT_FALSE(dir_.exists("BBS/KELPDAY.BAK"));

  const Result usage = kelpday({"--import"});
  EXPECT_EQ(usage.status, 64);
  EXPECT_NE(usage.err.find("--import needs a FILE"), std::string::npos) << usage.err;
}

TEST_F(TextE2e, ImportGivesUpOnABusySchedule) {
  dir_.write("KELPDAY.DAT", "old");
  dir_.write("in.jsonl", R"({"kind":"deleted"})");
  ScheduleLock other;  // the lock of the scratch directory, the current one
  ASSERT_EQ(other.acquire(0ms), ScheduleLock::Status::held);
  const Result r = kelpday({"--import", "in.jsonl", "--wait", "0"});
  EXPECT_EQ(r.status, kExitBusy);
  EXPECT_NE(r.err.find("the schedule is busy"), std::string::npos) << r.err;
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "old");
  other.release();
  EXPECT_EQ(kelpday({"--import", "in.jsonl", "--wait", "0"}).status, 0);
}

// --export FILE on a file system that fills up: status 2, the reason, and
// FILE as it was (or still not there), with no temporary file left.
TEST_F(TextE2e, AnExportOntoAFullDiskLeavesTheFileAsItWas) {
  ASSERT_TRUE(small_disk_works()) << "no private mount namespace here";
  RecordGenerator records(7);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += records.next();
  for (const bool there : {true, false}) {
    SCOPED_TRACE(there ? "FILE there" : "FILE new");
    std::filesystem::remove_all(dir_.at("input"));
    std::filesystem::remove_all(dir_.at("result"));
    dir_.mkdir("input");
    dir_.write("input/KELPDAY.CFG", std::string(124, '\0'));
    dir_.write("input/KELPDAY.DAT", bytes);
    if (there) dir_.write("input/OUT.JSONL", "the export before\n");
    // About 100 KiB of schedule on 160 KiB: the export does not fit.
    const Outcome o =
        run_program(on_small_disk(160, shell_quote(KELPDAY_PATH) + " --export OUT.JSONL 2>" +
                                           shell_quote(dir_.at("stderr.txt"))));
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(dir_.read("stderr.txt"),
              "kelpday: cannot write the export: OUT.JSONL: No space left on device\n");
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir_.at("result"))) {
      left.insert(e.path().filename());
    }
    std::set<std::string> expected = {"KELPDAY.CFG", "KELPDAY.DAT"};
    if (there) expected.insert("OUT.JSONL");
    EXPECT_EQ(left, expected);
    // (Compared whole, not printed: a partial export is long.)
    EXPECT_TRUE(dir_.read("result/OUT.JSONL") ==
                (there ? std::optional<std::string>("the export before\n") : std::nullopt));
    EXPECT_TRUE(dir_.read("result/KELPDAY.DAT") == bytes);
  }
}

TEST_F(TextE2e, AFailedFlushLeavesTheOldScheduleInPlace) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  const std::string old = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  // The flushes: the backup copy's, its directory's, then the new schedule's.
  const struct {
    const char* nth;
    const char* err;
    bool backed_up;
  } cases[] = {
      {"1",
       "kelpday: cannot keep the schedule in KELPDAY.BAK: KELPDAY.BAK: Input/output error; "
       "nothing was changed\n",
       false},
      {"3", "kelpday: cannot write the schedule: KELPDAY.DAT: Input/output error\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nth);
    dir_.write("KELPDAY.DAT", old);
    ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0600), 0);
    dir_.write("KELPDAY.BAK", "older");
    dir_.write("in.jsonl", R"({"kind":"deleted"})");
    const Result r =
        kelpday({"--import", "in.jsonl"}, "/dev/null", under_strace("fsync", "EIO", c.nth, "", {}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), old);
    EXPECT_EQ(dir_.read("KELPDAY.BAK"), c.backed_up ? old : "older");
    struct stat st {};
    ASSERT_EQ(::stat(dir_.at("KELPDAY.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    if (c.backed_up) {
      ASSERT_EQ(::stat(dir_.at("KELPDAY.BAK").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
  }
}

TEST_F(TextE2e, AnExportThatCannotBeWrittenIsAFileError) {
  dir_.write("KELPDAY.DAT", Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes());
  const Result r = kelpday({"--export"}, "/dev/null", {"sh", "-c", "exec \"$@\" >/dev/full", "sh"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kelpday: cannot write the export: standard output: No space left on device\n");
}

// The export targets a user names that are not a plain new file: each keeps
// what it is, and the schedule's own files are refused.
TEST_F(TextE2e, ExportTargetsKeepWhatTheyAre) {
  const std::string records = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  dir_.write("KELPDAY.DAT", records);
  const Result listed = kelpday({"--export"});
  ASSERT_EQ(listed.status, 0) << listed.err;

  // Standard output named as a file, a pipe here: written in place.
  const Result piped = kelpday({"--export", "/dev/stdout"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, listed.out);
  struct stat st {};
  ASSERT_EQ(::lstat("/dev/stdout", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  for (const char* own : {"KELPDAY.DAT", "kelpday.dat", "./KELPDAY.CFG", "KELPDAY.LCK"}) {
    const Result r = kelpday({"--export", own});
    EXPECT_EQ(r.status, 2) << own;
    EXPECT_EQ(r.err, std::string("kelpday: cannot write the export: ") + own +
                         ": one of the schedule's own files; refused\n");
  }
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), records);
  EXPECT_EQ(dir_.read("KELPDAY.CFG"), std::string(124, '\0'));
}

// Standard input that cannot be read is a file error, never an empty input,
// and the schedule and its backup stay.
TEST_F(TextE2e, AStandardInputThatCannotBeReadChangesNothing) {
  const std::string records = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  dir_.write("KELPDAY.DAT", records);
  dir_.write("KELPDAY.BAK", "older");
  dir_.mkdir("a_dir");
  struct Case {
    const char* what;
    std::string shell;  // how standard input is given
    const char* reason;
  };
  const Case cases[] = {
      {"a directory", "<a_dir", "Is a directory"},
      {"closed", "<&-", "Bad file descriptor"},
      {"write-only", "0>stdin.txt", "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    const Outcome o = run_program({"sh", "-c", "exec \"$@\" " + c.shell + " 2>stderr.txt", "sh",
                                   KELPDAY_PATH, "--import", "-"});
    EXPECT_EQ(o.status, 2) << c.what;
    EXPECT_EQ(dir_.read("stderr.txt"),
              std::string("kelpday: cannot read <stdin>: ") + c.reason + "; nothing was changed\n")
        << c.what;
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), records) << c.what;
    EXPECT_EQ(dir_.read("KELPDAY.BAK"), "older") << c.what;
  }
  // A read that fails part way.
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += R"({"kind":"deleted"})"
            "\n";
  dir_.write("in.jsonl", text);
  const Result r = kelpday({"--import", "-"}, dir_.at("in.jsonl"),
                           under_strace("read", "EIO", "2", dir_.at("in.jsonl"), {}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kelpday: cannot read <stdin>: Input/output error; nothing was changed\n");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), records);
}

// An export that fails part way is status 2 with the reason: a read error of
// KELPDAY.DAT after the first block has been written, a write or the close of
// a file written in place. A FILE written beside itself stays as it was, and
// no temporary file is left.
TEST_F(TextE2e, AnExportThatFailsPartWayIsAFileError) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  RecordGenerator records(11);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += records.next();
  dir_.write("KELPDAY.DAT", bytes);
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> wrap;
    std::string err;
  };
  const Case cases[] = {
      {"a read error of the schedule", "OUT.JSONL",
       under_strace("read,pread64", "EIO", "2", dir_.at("KELPDAY.DAT"), {}),
       "kelpday: cannot read the schedule: KELPDAY.DAT: Input/output error\n"},
      {"a device that refuses writes",
       "/dev/full",
       {},
       "kelpday: cannot write the export: /dev/full: No space left on device\n"},
      {"a failed close", "/dev/null", under_strace("close", "EIO", "1", "/dev/null", {}),
       "kelpday: cannot write the export: /dev/null: Input/output error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("OUT.JSONL", "the export before\n");
    const Result r = kelpday({"--export", c.file}, "/dev/null", c.wrap);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    // (Compared whole, not printed: a partial export is long.)
    EXPECT_TRUE(dir_.read("OUT.JSONL") == "the export before\n");
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      left.insert(e.path().filename());
    }
    EXPECT_EQ(left, (std::set<std::string>{"BBS", "KELPDAY.CFG", "KELPDAY.DAT", "OUT.JSONL",
                                           "stderr.txt"}));
  }
}

// --history that cannot read KELPDAY.HIS, at its start or after a first
// block of lines, is status 2 with the reason, never a shorter history.
TEST_F(TextE2e, AHistoryThatCannotBeReadIsAFileError) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  std::string lines;
  while (lines.size() < (3u << 19)) lines += "2027-12-24 00:05:01\trun\t\ttotal\t1\t1\t0\tok\t\r\n";
  struct Case {
    const char* what;
    bool fifo;
    const char* when;  // of the read that fails; empty: none
    const char* reason;
  };
  const Case cases[] = {
      {"a FIFO", true, "", "not a regular file (a FIFO)"},
      {"its first read fails", false, "1", "Input/output error"},
      {"a read after a whole block fails", false, "2", "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.at("KELPDAY.HIS"));
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(dir_.at("KELPDAY.HIS").c_str(), 0644), 0);
    } else {
      dir_.write("KELPDAY.HIS", lines);
    }
    const std::vector<std::string> wrap =
        *c.when == '\0' ? std::vector<std::string>{}
                        : under_strace("read,pread64", "EIO", c.when, dir_.at("KELPDAY.HIS"), {});
    const Result r = kelpday({"--history"}, "/dev/null", wrap);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              std::string("kelpday: cannot read the history: KELPDAY.HIS: ") + c.reason + "\n");
  }
}

// A read of standard input that a signal interrupts (EINTR) is made again:
// the import reads the whole input.
TEST_F(TextE2e, AnInterruptedReadOfStandardInputIsMadeAgain) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  dir_.write("KELPDAY.DAT", Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes());
  dir_.write("in.jsonl", R"({"kind":"deleted"})"
                         "\n"
                         R"({"kind":"deleted"})"
                         "\n");
  for (const char* when : {"1", "1..3"}) {
    SCOPED_TRACE(when);
    const Result r = kelpday({"--import", "-"}, dir_.at("in.jsonl"),
                             under_strace("read", "EINTR", when, dir_.at("in.jsonl"), {}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), std::string(2 * 34, '\0'));
  }
}

}  // namespace
}  // namespace kelpday::testing
