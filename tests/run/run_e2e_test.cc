// kelpday --run and --dry-run as a program: display files, records, log,
// output and exit status after each run, in scratch BBS trees. Write
// failures are made for real (read-only files, a small private disk, strace
// fault injection); dates are set with --date, or faketime for --run.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "platform/directory_lock.h"
#include "platform/scratch_dir.h"
#include "tests/tools/program.h"
#include "tests/tools/records.h"

namespace kelpday::testing {
namespace {

struct Rec {
  std::string display, source;
  std::uint16_t kind = 1, mode = 0, arg = 0, last_or_month = 0, day = 0, bbs_only = 0,
                file_count = 3, next_index = 0;
  std::string bytes() const {
    return record_bytes(display, source, kind, mode, arg, last_or_month, day, bbs_only, file_count,
                        next_index);
  }
};

Rec rotation(const std::string& name, std::uint16_t next_index, std::uint16_t bbs_only = 0) {
  return Rec{name, name, 1, 0, 0, 0, 0, bbs_only, 3, next_index};
}
Rec dated(std::uint16_t kind, const std::string& name, std::uint16_t month, std::uint16_t day) {
  return Rec{name, name, kind, 0, 0, month, day, 0, 0, 0};
}

const std::string kLogLine = "KELPDAY 2.20: File I/O Error\r\n";

// The lock file a writer keeps in each directory it changes: no display file.
bool is_directory_lock(const std::filesystem::directory_entry& e) {
  return e.path().filename() == kDirectoryLockFileName;
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// A BBS tree: KELPDAY.CFG and KELPDAY.DAT here, display files in DISP,
// prepared files in KDAT.
class RunE2e : public ::testing::Test {
 protected:
  RunE2e() {
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
  }

  void configure(const std::string& display = "DISP\\", const std::string& data = "KDAT\\",
                 std::uint16_t log_on = 1) {
    dir_.write("KELPDAY.CFG", config_bytes(display, data, log_on));
  }
  void schedule(const std::vector<Rec>& records) {
    std::string bytes;
    for (const Rec& r : records) bytes += r.bytes();
    dir_.write("KELPDAY.DAT", bytes);
  }
  std::string record(std::size_t index) const {
    return dir_.read("KELPDAY.DAT").value().substr(index * 34, 34);
  }
  // Alternatives 0 to count-1 of a name, each holding its own name.
  void prepare(const std::string& name, int count) {
    for (int i = 0; i < count; ++i) {
      for (const char* ext : {".C", ".B"}) {
        const std::string file = name + ext + std::to_string(i);
        dir_.write("KDAT/" + file, file);
      }
    }
  }
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
      const std::string rel = std::filesystem::relative(e.path(), dir_.path());
      if (rel == "stderr.txt" || is_directory_lock(e)) continue;
      files[rel] = e.is_regular_file() ? dir_.read(rel).value() : "<dir>";
    }
    return files;
  }

  static std::vector<std::string> kelpday(std::vector<std::string> args) {
    args.insert(args.begin(), KELPDAY_PATH);
    return args;
  }
  // Runs argv with its standard error kept apart.
  Result run(const std::vector<std::string>& argv) {
    std::vector<std::string> cmd = {"sh", "-c",
                                    "exec \"$@\" 2>" + shell_quote(dir_.at("stderr.txt")), "sh"};
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    Outcome o = run_program(cmd);
    return {o.status, o.output, dir_.read("stderr.txt").value_or("")};
  }
  static std::vector<std::string> at_time(const std::string& when, std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"faketime", when});
    return argv;
  }
  // Whether faketime sets the programs' clock here: never in the
  // sanitizers' builds, whose runtime it does not mix with; elsewhere it is
  // installed wherever the suite runs, and one that cannot run fails the
  // test.
  static bool faketime_usable() {
    if (KELPDAY_SANITIZED) return false;
    static const bool works = run_program({"faketime", "2027-01-01 00:00:00", "true"}).status == 0;
    EXPECT_TRUE(works) << "faketime cannot run here";
    return works;
  }

  void two_rotations_four_days_after_the_last_run();

  ScratchDir dir_;
};

TEST_F(RunE2e, RunRotatesAtMostThreeAlternatives) {
  configure();
  Rec five = rotation("WELCOME", 0);
  five.file_count = 5;
  schedule({five, rotation("MENU", 1, 1)});
  prepare("WELCOME", 5);
  prepare("MENU", 3);
  dir_.write("DISP/MENU.CLR", "colour stays");
  for (int i : {0, 1, 2, 0}) {
    const Result r = run(kelpday({"--run"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "WELCOME.C" + std::to_string(i));
    EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELCOME.B" + std::to_string(i));
  }
  // next_index is back at 1 after 0, 1, 2, 0; the .BBS-only record went
  // 1, 2, 0, 1 and never touched its .CLR file.
  EXPECT_EQ(record(0), (five.next_index = 1, five).bytes());
  EXPECT_EQ(dir_.read("DISP/MENU.BBS"), "MENU.B1");
  EXPECT_EQ(record(1), rotation("MENU", 2, 1).bytes());
  EXPECT_EQ(dir_.read("DISP/MENU.CLR"), "colour stays");
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
}

TEST_F(RunE2e, RunIsFoundThroughDriveLettersAndWithoutRegardToCase) {
  dir_.mkdir("d/BBS/disp");
  dir_.write("d/BBS/disp/welcome.clr", "old");
  configure("D:\\BBS\\DISP\\", "KDAT\\");
  schedule({rotation("WELCOME ", 0), Rec{"deleted", "X", 0}, Rec{"NINE", "NINE", 9}});
  dir_.write("KDAT/welcome.c0", std::string(12000, 'c'));
  dir_.write("KDAT/WELCOME.b0", "");
  std::rename(dir_.at("KELPDAY.DAT").c_str(), dir_.at("kelpday.dat").c_str());
  const Result r = run({"env", "KELPDAY_DRIVE_D=" + dir_.at("d"), KELPDAY_PATH, "--run"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir_.read("d/BBS/disp/welcome.clr"), std::string(12000, 'c'));
  EXPECT_EQ(dir_.read("d/BBS/disp/WELCOME.BBS"), "");
  EXPECT_EQ(dir_.read("kelpday.dat")->substr(32, 2), u16(1));
}

// A configured directory that is not there stops the run before any
// record: one line on standard error that names it and says why, exit 2,
// and nothing written (the schedule lock keeps only its holder's pid).
TEST_F(RunE2e, AMissingDirectoryIsOneLineAndNothingChanged) {
  const struct {
    const char* what;
    const char* gone;
    std::vector<std::string> args;
    const char* told;
  } cases[] = {
      {"data directory", "KDAT", {"--run"}, "KELPDAY Data Path \"KDAT\\\""},
      {"display directory", "DISP", {"--run"}, "Spitfire Display Path \"DISP\\\""},
      {"data directory, missed days to make up",
       "KDAT",
       {"--run", "--catch-up"},
       "KELPDAY Data Path \"KDAT\\\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::rename(dir_.at(c.gone), dir_.at("renamed"));
    configure();
    std::vector<Rec> records;
    for (int i = 0; i < 50; ++i) records.push_back(rotation("R" + std::to_string(i), 0));
    schedule(records);
    dir_.write("KELPDAY.RUN", "2027-01-01\r\n");
    auto without_lock = [this] {
      auto files = tree();
      files.erase("KELPDAY.LCK");
      return files;
    };
    const auto before = without_lock();
    const Result r = run(kelpday(c.args));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("kelpday: KELPDAY.CFG: ") + c.told +
                         " cannot be used: No such file or directory; no file is touched\n");
    EXPECT_EQ(without_lock(), before);
    std::filesystem::rename(dir_.at("renamed"), dir_.at(c.gone));
  }
}

TEST_F(RunE2e, UnmappedDriveIsAFileErrorThatNamesTheVariable) {
  configure("Q:\\DISP\\", "KDAT\\");
  schedule({rotation("WELCOME", 0)});
  prepare("WELCOME", 1);
  const Result r = run({"env", "-u", "KELPDAY_DRIVE_Q", KELPDAY_PATH, "--run"});
  EXPECT_EQ(r.status, 2);
  // Before any record, in one line; nothing is written, not even the log.
  EXPECT_EQ(
      r.err,
      "kelpday: KELPDAY.CFG: Spitfire Display Path \"Q:\\DISP\\\" cannot be used: drive Q: is "
      "not mapped (set KELPDAY_DRIVE_Q); no file is touched\n");
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
}

TEST_F(RunE2e, DryRunSaysWhatARunWouldDoAndChangesNothing) {
  configure();
  Rec every7 = rotation("WELCOME", 2);
  every7.mode = 1;
  every7.arg = 7;
  every7.last_or_month = 13866;  // 2027-12-19
  schedule({every7, dated(2, "XMAS", 12, 25), dated(4, "GONE", 12, 25), dated(3, "NEWYEAR", 1, 1)});
  prepare("WELCOME", 3);
  dir_.write("KDAT/XMAS.CLR", "prepared");
  dir_.write("DISP/XMAS.BBS", "old");
  dir_.write("DISP/GONE.CLR", "to go");
  const auto before = tree();
  const Result r = run(kelpday({"--dry-run", "--date", "2027-12-25"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Dry run for Saturday 2027-12-25 (day 13872): nothing is changed.\n"
            "#0 WELCOME: rotate every 7 days, last on day 13866, alternative 2 next: not due\n"
            "#1 XMAS: move online on 12-25: due\n"
            "    move KDAT\\XMAS.CLR to DISP\\XMAS.CLR\n"
            "    DISP\\XMAS.BBS stays as it is: KDAT\\XMAS.BBS is not there\n"
            "#2 GONE: delete offline on 12-25: due\n"
            "    delete DISP\\GONE.CLR\n"
            "    DISP\\GONE.BBS is already gone\n"
            "#3 NEWYEAR: copy online on 01-01: not due\n"
            "4 records, 2 due.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tree(), before);

  const Result later = run(kelpday({"--dry-run", "--date=2027-12-26"}));
  EXPECT_NE(
      later.out.find("#0 WELCOME: rotate every 7 days, last on day 13866, alternative 2 "
                     "next: due\n    copy KDAT\\WELCOME.C2 to DISP\\WELCOME.CLR (10 bytes)\n"),
      std::string::npos)
      << later.out;
  EXPECT_NE(later.out.find("write record 0 back: next alternative 0, last rotation on day 13873\n"),
            std::string::npos)
      << later.out;
  EXPECT_EQ(tree(), before);
}

TEST_F(RunE2e, DatedRunsOnTheirDate) {
  if (!faketime_usable()) GTEST_SKIP() << "faketime does not mix with the sanitizers";
  configure();
  schedule({dated(3, "XMAS", 12, 25), dated(2, "NEWS", 12, 25), dated(4, "OLD", 12, 25),
            dated(3, "NEWYEAR", 1, 1)});
  dir_.write("KDAT/XMAS.CLR", "xmas clr");
  dir_.write("KDAT/XMAS.BBS", "xmas bbs");
  dir_.write("KDAT/NEWS.BBS", "news bbs");
  dir_.write("DISP/NEWS.CLR", "news stays");
  dir_.write("DISP/OLD.CLR", "old");
  dir_.write("DISP/OLD.BBS", "old");
  const std::string data = dir_.read("KELPDAY.DAT").value();
  for (int pass = 0; pass < 2; ++pass) {
    const Result r = run(at_time("2027-12-25 12:00:00", kelpday({"--run", "--verbose"})));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.read("DISP/XMAS.CLR"), "xmas clr");
    EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "news bbs");
    EXPECT_EQ(dir_.read("DISP/NEWS.CLR"), "news stays");
    EXPECT_FALSE(dir_.exists("KDAT/NEWS.BBS"));
    EXPECT_FALSE(dir_.exists("DISP/OLD.CLR"));
    EXPECT_FALSE(dir_.exists("DISP/OLD.BBS"));
    EXPECT_FALSE(dir_.exists("DISP/NEWYEAR.CLR"));
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), data);
    if (pass == 1) {
      EXPECT_NE(r.out.find("#1 NEWS: DISP\\NEWS.BBS stays as it is: KDAT\\NEWS.BBS is not there\n"),
                std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("#2 OLD: DISP\\OLD.BBS is already gone\n"), std::string::npos) << r.out;
    }
  }
}

TEST_F(RunE2e, EveryNDaysGoesOnAcrossTheYearEnd) {
  if (!faketime_usable()) GTEST_SKIP() << "faketime does not mix with the sanitizers";
  configure();
  Rec every7 = rotation("WELCOME", 0);
  every7.mode = 1;
  every7.arg = 7;
  schedule({every7});
  prepare("WELCOME", 3);
  struct Step {
    const char* when;
    const char* installed;
  } steps[] = {
      {"2027-12-28 09:00:00", "WELCOME.C0"},  // stamp 0 is long past: due
      {"2028-01-03 09:00:00", "WELCOME.C0"},  // six days later: not due
      {"2028-01-04 09:00:00", "WELCOME.C1"},  // seven days later, in the new year
  };
  for (const Step& s : steps) {
    const Result r = run(at_time(s.when, kelpday({"--run"})));
    ASSERT_EQ(r.status, 0) << s.when << r.err;
    EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), s.installed) << s.when;
  }
  Rec after = every7;
  after.next_index = 2;
  // A schedule of records that hold no stamp yet takes the DOS form, which
  // the DOS programs read too: (128 - 90) + 3 on 2028-01-04.
  after.last_or_month = 41;
  EXPECT_EQ(record(0), after.bytes());
}

// The local day `days` from now, as the programs see it: real days, as
// the sanitizers' builds cannot fake the clock.
std::tm local_day(int days) {
  const std::time_t then = std::time(nullptr) + static_cast<std::time_t>(days) * 24 * 60 * 60;
  std::tm tm{};
  ::localtime_r(&then, &tm);
  return tm;
}
// Its date, YYYY-MM-DD.
std::string local_date(int days) {
  const std::tm tm = local_day(days);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
  return text;
}
// A record of `kind` due on that day.
Rec dated_on(int days, std::uint16_t kind, const std::string& name) {
  const std::tm tm = local_day(days);
  return dated(kind, name, static_cast<std::uint16_t>(tm.tm_mon + 1),
               static_cast<std::uint16_t>(tm.tm_mday));
}

// Two rotations of three alternatives, prepared, and the last run four
// days ago: three missed days and today's run.
void RunE2e::two_rotations_four_days_after_the_last_run() {
  configure();
  schedule({rotation("WELCOME", 0), rotation("MENU", 1)});
  prepare("WELCOME", 3);
  prepare("MENU", 3);
  dir_.write("KELPDAY.RUN", local_date(-4) + "\r\n");
}

std::size_t line_count(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// What cron mails of a run whose records all fail for one cause: a few
// lines naming it, the rest counted, and the totals last; a catch-up of
// the days missed tells each record once, with its days.
TEST_F(RunE2e, ManyFailuresForOneCauseAreAScreenful) {
  configure();
  constexpr int kRecords = 2000;
  std::vector<Rec> records;
  for (int i = 0; i < kRecords; ++i) records.push_back(rotation("R" + std::to_string(i), 0));
  schedule(records);
  const Result today = run(kelpday({"--run"}));
  EXPECT_EQ(today.status, 2);
  EXPECT_EQ(line_count(today.err), 13u) << today.err;
  EXPECT_TRUE(today.err.starts_with(
      "kelpday: #0 R0: cannot copy KDAT\\R0.C0 to DISP\\R0.CLR: KDAT\\R0.C0: No such file or "
      "directory\n"))
      << today.err;
  EXPECT_TRUE(today.err.ends_with(
      "kelpday: 1990 more failed the same way: No such file or directory (see KELPDAY.HIS)\n"
      "KELPDAY 2.20: File I/O Error\n"
      "kelpday: 2000 of 2000 records failed (see KELPDAY.HIS)\n"))
      << today.err;

  // Ten days missed: the same lines, each with its eleven days.
  schedule(std::vector<Rec>(records.begin(), records.begin() + 50));
  dir_.write("KELPDAY.RUN", local_date(-11) + "\r\n");
  const Result caught_up = run(kelpday({"--run", "--catch-up"}));
  EXPECT_EQ(caught_up.status, 2);
  // A KELPDAY.RUN of an earlier release: one more line says the catch-up
  // cannot tell which records another program changed.
  EXPECT_EQ(line_count(caught_up.err), 14u) << caught_up.err;
  EXPECT_NE(caught_up.err.find("kelpday: #0 R0: cannot copy KDAT\\R0.C0 to DISP\\R0.CLR: "
                               "KDAT\\R0.C0: No such file or directory (on 11 days, " +
                               local_date(-10) + " to " + local_date(0) + ")\n"),
            std::string::npos)
      << caught_up.err;
  EXPECT_TRUE(caught_up.err.ends_with(
      "kelpday: 40 more failed the same way: No such file or directory (see KELPDAY.HIS)\n"
      "KELPDAY 2.20: File I/O Error\n"
      "kelpday: 50 of 50 records failed (see KELPDAY.HIS)\n"))
      << caught_up.err;
  EXPECT_EQ(dir_.read("KELPDAY.RUN").value_or("").rfind(local_date(0) + "\r\nleft ", 0), 0u);
}

// Where standard error is the journal (JOURNAL_STREAM names it), each line
// carries its priority: errors <3>, warnings <4>, the totals <5> after
// failures and <6> after a run that went well.
TEST_F(RunE2e, LinesToTheJournalCarryTheirPriority) {
  const auto in_journal = [](std::vector<std::string> argv) {
    argv.insert(
        argv.begin(),
        {"sh", "-c", "JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) exec \"$@\"", "sh"});
    return argv;
  };
  configure();
  schedule({rotation("FIRST", 0), rotation("WELCOME", 0)});
  prepare("FIRST", 3);
  dir_.write("KELPDAY.RUN", "not a date\r\n");
  const Result failing = run(in_journal(kelpday({"--run", "--catch-up"})));
  EXPECT_EQ(failing.status, 2);
  std::istringstream lines(failing.err);
  std::vector<std::string> priorities;
  for (std::string line; std::getline(lines, line);) priorities.push_back(line.substr(0, 3));
  EXPECT_EQ(priorities, (std::vector<std::string>{"<4>", "<3>", "<3>", "<5>"})) << failing.err;
  EXPECT_NE(failing.err.find("<3>kelpday: #1 WELCOME: cannot copy KDAT\\WELCOME.C0 to "),
            std::string::npos)
      << failing.err;
  EXPECT_TRUE(
      failing.err.ends_with("<3>KELPDAY 2.20: File I/O Error\n"
                            "<5>kelpday: 1 of 2 records failed (see KELPDAY.HIS)\n"))
      << failing.err;

  prepare("WELCOME", 3);
  const Result well = run(in_journal(kelpday({"--run"})));
  EXPECT_EQ(well.status, 0) << well.err;
  EXPECT_EQ(well.err, "<6>kelpday: 2 records due, none failed\n");
  // Elsewhere the same run tells nothing.
  const Result quiet = run(kelpday({"--run"}));
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, "");
}

TEST_F(RunE2e, FailingRecordsAreToldAndTheRestOfTheScheduleStillRuns) {
  configure();
  schedule(
      {rotation("FIRST", 0), rotation("WELCOME", 1), rotation("BAD.NAME", 0), rotation("LAST", 0)});
  prepare("FIRST", 1);
  prepare("LAST", 1);
  dir_.write("KDAT/WELCOME.B1", "b1");
  dir_.write("DISP/WELCOME.CLR", "old clr");
  const Result r = run(kelpday({"--run"}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(
      r.err,
      "kelpday: #1 WELCOME: cannot copy KDAT\\WELCOME.C1 to DISP\\WELCOME.CLR: "
      "KDAT\\WELCOME.C1: No such file or directory\n"
      "kelpday: #2 BAD.NAME: display name 'BAD.NAME' cannot name a file: the name holds a dot\n"
      "KELPDAY 2.20: File I/O Error\n"
      "kelpday: 2 of 4 records failed (see KELPDAY.HIS)\n");
  // One log line for the run, however many records failed.
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), kLogLine);
  EXPECT_EQ(dir_.read("DISP/FIRST.CLR"), "FIRST.C0");
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "old clr");
  EXPECT_FALSE(dir_.exists("DISP/WELCOME.BBS"));
  EXPECT_EQ(record(1), rotation("WELCOME", 1).bytes());
  EXPECT_EQ(record(2), rotation("BAD.NAME", 0).bytes());
  // The record after the failures ran.
  EXPECT_EQ(dir_.read("DISP/LAST.BBS"), "LAST.B0");
  EXPECT_EQ(record(3), rotation("LAST", 1).bytes());
}

// A failure while a display file is replaced: status 2, the log line, the
// old display file intact and no temporary file left. (A full disk on write
// is SmallDisk's.)
TEST_F(RunE2e, WriteFailuresKeepTheOldDisplayFile) {
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> set_up;
    std::function<std::vector<std::string>()> command;
    const char* reason;  // in standard error
    bool needs_strace;
  };
  const Case cases[] = {
      {"read-only display file",
       [](const ScratchDir& d) { ::chmod(d.at("DISP/WELCOME.CLR").c_str(), 0444); },
       [] { return kelpday({"--run"}); }, "DISP\\WELCOME.CLR: Permission denied", false},
      // The flush of the file system fails, and then the display file's own
      // (and the history journal's before them).
      {"flush to disk fails", [](const ScratchDir&) {},
       [] { return under_strace("syncfs,fsync", "EIO", "1+", "", kelpday({"--run"})); },
       "DISP\\WELCOME.CLR: Input/output error", true},
      // The first rename puts the history journal in place.
      {"rename over the display file fails", [](const ScratchDir&) {},
       [] { return under_strace("rename,renameat,renameat2", "EIO", "2", "", kelpday({"--run"})); },
       "DISP\\WELCOME.CLR: Input/output error", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_strace && !strace_works()) {
      ADD_FAILURE() << "strace cannot trace here";
      continue;
    }
    std::filesystem::remove(dir_.at("KELPDAY.LOG"));
    configure();
    schedule({rotation("WELCOME", 0)});
    prepare("WELCOME", 1);
    dir_.write("DISP/WELCOME.CLR", "old clr");
    c.set_up(dir_);
    const Result r = run(c.command());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(dir_.read("KELPDAY.LOG"), kLogLine);
    EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "old clr");
    EXPECT_FALSE(dir_.exists("DISP/WELCOME.BBS"));
    EXPECT_EQ(record(0), rotation("WELCOME", 0).bytes());
    std::size_t in_disp = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.at("DISP")))
      in_disp += !is_directory_lock(e);
    EXPECT_EQ(in_disp, 1u);
    ::chmod(dir_.at("DISP/WELCOME.CLR").c_str(), 0644);
  }
}

TEST_F(RunE2e, RecordThatCannotBeWrittenBackEndsWithStatusTwoAfterBothCopies) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  configure();
  schedule({rotation("WELCOME", 0)});
  prepare("WELCOME", 1);
  const Result r =
      run(under_strace("write,pwrite64", "EIO", "1", "KELPDAY.DAT", kelpday({"--run"})));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot write record 0 back: KELPDAY.DAT: Input/output error"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "WELCOME.C0");
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELCOME.B0");
  EXPECT_EQ(record(0), rotation("WELCOME", 0).bytes());
}

TEST_F(RunE2e, SourceThatEndsBeforeItsSizeEndsTheCopy) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  configure();
  schedule({rotation("BIG", 0, 1)});
  dir_.write("KDAT/BIG.B0", std::string(12000, 'b'));
  // Reads of the source after the first give end of file.
  std::vector<std::string> cmd =
      under_strace("read", "EIO", "2+", "KDAT/BIG.B0", kelpday({"--run"}));
  for (std::string& word : cmd) {
    if (word.rfind("inject=", 0) == 0) word = "inject=read:retval=0:when=2+";
  }
  const Result r = run(cmd);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir_.read("DISP/BIG.BBS"), std::string(5120, 'b'));
  EXPECT_EQ(record(0), (Rec{"BIG", "BIG", 1, 0, 0, 0, 0, 1, 3, 1}).bytes());
}

// The display directory on a 64 KiB tmpfs in a private mount namespace; the
// prepared files stay on the scratch directory's file system, as drive K.
class SmallDisk : public RunE2e {
 protected:
  void SetUp() override {
    ASSERT_TRUE(small_disk_works()) << "no private mount namespace here";
    dir_.mkdir("input/DISP");
    dir_.write("input/KELPDAY.CFG", field("DISP\\", 61) + field("K:\\", 61) + u16(1));
  }
  // The shell words that run kelpday on the small disk with drive K set.
  std::string kelpday_words(const std::string& args, const std::string& wrapper = "") const {
    return "KELPDAY_DRIVE_K=" + shell_quote(dir_.at("KDAT")) + " " + wrapper +
           shell_quote(KELPDAY_PATH) + " " + args;
  }
  std::size_t entries_in(const std::string& dir) const {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_.at(dir)))
      n += !is_directory_lock(e);
    return n;
  }
};

TEST_F(SmallDisk, FullDiskKeepsTheOldDisplayFile) {
  dir_.write("input/KELPDAY.DAT", rotation("BIG", 0, 1).bytes());
  dir_.write("input/DISP/BIG.BBS", "old big");
  dir_.write("KDAT/BIG.B0", std::string(200 * 1024, 'x'));
  const Result r = run(on_small_disk(64, kelpday_words("--run")));
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("DISP\\BIG.BBS: No space left on device"), std::string::npos) << r.err;
  EXPECT_EQ(dir_.read("result/DISP/BIG.BBS"), "old big");
  EXPECT_EQ(entries_in("result/DISP"), 1u);
  EXPECT_EQ(dir_.read("result/KELPDAY.LOG"), kLogLine);
  EXPECT_EQ(dir_.read("result/KELPDAY.DAT"), rotation("BIG", 0, 1).bytes());
}

// One syncfs stands for the flush of each new display file of a file
// system (tmpfs here) only on a kernel that reports write-back errors
// through it (5.8 on); on one that says it is older (setarch's 2.6
// personality) each temporary file is flushed by itself.
TEST_F(SmallDisk, OneSyncfsStandsForEachFlushOnlyOnAKernelThatReportsErrors) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  struct Case {
    const char* kernel;
    const char* wrapper;
    std::size_t syncfs;               // calls made
    std::size_t temporaries_flushed;  // fsyncs of the new display files
  };
  const Case cases[] = {
      {"this kernel", "", 1, 0},
      {"2.6", "setarch --uname-2.6 ", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kernel);
    std::filesystem::remove_all(dir_.at("result"));
    dir_.write("input/KELPDAY.DAT", rotation("ONE", 0, 1).bytes() + rotation("TWO", 0, 1).bytes());
    for (const char* name : {"ONE", "TWO"}) dir_.write(std::string("KDAT/") + name + ".B0", name);
    const std::string trace = dir_.at("trace.txt");
    const std::string wrapper = "strace -f -y -o " + shell_quote(trace) +
                                " -e trace=syncfs,fsync,fdatasync -E ASAN_OPTIONS=detect_leaks=0 " +
                                c.wrapper;
    const Result r = run(on_small_disk(256, kelpday_words("--run", wrapper)));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.read("result/DISP/ONE.BBS"), "ONE");
    EXPECT_EQ(dir_.read("result/DISP/TWO.BBS"), "TWO");
    std::size_t syncfs = 0, temporaries = 0;
    std::istringstream lines(dir_.read("trace.txt").value_or(""));
    for (std::string line; std::getline(lines, line);) {
      syncfs += line.find("syncfs(") != std::string::npos;
      temporaries += line.find("sync(") != std::string::npos &&
                     line.find("/DISP/.kelpday-") != std::string::npos;
    }
    EXPECT_EQ(syncfs, c.syncfs) << dir_.read("trace.txt").value_or("");
    EXPECT_EQ(temporaries, c.temporaries_flushed) << dir_.read("trace.txt").value_or("");
  }
}

// The new display files are written before the old ones go: when they do
// not all fit, the run commits those it has, goes on and says so.
TEST_F(SmallDisk, ADiskTooSmallForAllNewFilesAtOnceStillTakesThemInTurn) {
  dir_.write("input/KELPDAY.DAT", rotation("ONE", 0, 1).bytes() + rotation("TWO", 0, 1).bytes());
  for (const char* name : {"ONE", "TWO"}) {
    dir_.write(std::string("input/DISP/") + name + ".BBS", std::string(20 * 1024, 'o'));
    dir_.write(std::string("KDAT/") + name + ".B0", std::string(20 * 1024, name[0]));
  }
  const Result r = run(on_small_disk(80, kelpday_words("--run")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "kelpday: warning: DISP\\TWO.BBS: No space left on device; written again once the "
            "files before it were in place\n");
  EXPECT_EQ(dir_.read("result/DISP/ONE.BBS"), std::string(20 * 1024, 'O'));
  EXPECT_EQ(dir_.read("result/DISP/TWO.BBS"), std::string(20 * 1024, 'T'));
  EXPECT_EQ(entries_in("result/DISP"), 2u);
  EXPECT_EQ(dir_.read("result/KELPDAY.DAT"),
            rotation("ONE", 1, 1).bytes() + rotation("TWO", 1, 1).bytes());
}

TEST_F(SmallDisk, MoveAcrossFileSystemsIsACopyAndARemoval) {
  if (!faketime_usable()) GTEST_SKIP() << "faketime does not mix with the sanitizers";
  dir_.write("input/KELPDAY.DAT", dated(2, "NEWS", 12, 25).bytes());
  dir_.write("input/DISP/NEWS.BBS", "old news");
  dir_.write("input/DISP/NEWS.CLR", "old colour news");
  dir_.write("KDAT/NEWS.BBS", "fresh news");
  const Result r =
      run(on_small_disk(64, kelpday_words("--run --verbose", "faketime '2027-12-25 12:00:00' ")));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "#0 NEWS: DISP\\NEWS.CLR stays as it is: K:\\NEWS.CLR is not there\n"
            "#0 NEWS: moved K:\\NEWS.BBS to DISP\\NEWS.BBS\n");
  EXPECT_EQ(dir_.read("result/DISP/NEWS.BBS"), "fresh news");
  EXPECT_EQ(dir_.read("result/DISP/NEWS.CLR"), "old colour news");
  EXPECT_FALSE(dir_.exists("KDAT/NEWS.BBS"));
  EXPECT_EQ(entries_in("result/DISP"), 2u);
}

// A new file that does not fit even once the files before it are in place
// fails its own record: the records around it run, and it is no warning
// of a file "written again".
TEST_F(SmallDisk, ANewFileThatNeverFitsFailsItsRecordAlone) {
  dir_.write("input/KELPDAY.DAT", rotation("ONE", 0, 1).bytes() + rotation("TWO", 0, 1).bytes() +
                                      rotation("THREE", 0, 1).bytes());
  dir_.write("input/DISP/ONE.BBS", std::string(20 * 1024, 'o'));
  dir_.write("input/DISP/TWO.BBS", "old two");
  dir_.write("KDAT/ONE.B0", std::string(20 * 1024, 'O'));
  dir_.write("KDAT/TWO.B0", std::string(200 * 1024, 'T'));
  dir_.write("KDAT/THREE.B0", "three");
  const Result r = run(on_small_disk(80, kelpday_words("--run")));
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err,
            "kelpday: #1 TWO: cannot copy K:\\TWO.B0 to DISP\\TWO.BBS: DISP\\TWO.BBS: No space "
            "left on device\n"
            "KELPDAY 2.20: File I/O Error\n"
            "kelpday: 1 of 3 records failed (see KELPDAY.HIS)\n");
  EXPECT_EQ(dir_.read("result/DISP/ONE.BBS"), std::string(20 * 1024, 'O'));
  EXPECT_EQ(dir_.read("result/DISP/TWO.BBS"), "old two");
  EXPECT_EQ(dir_.read("result/DISP/THREE.BBS"), "three");
  EXPECT_EQ(entries_in("result/DISP"), 3u);
  EXPECT_EQ(dir_.read("result/KELPDAY.DAT"), rotation("ONE", 1, 1).bytes() +
                                                 rotation("TWO", 0, 1).bytes() +
                                                 rotation("THREE", 1, 1).bytes());
}

// A display file that is there only under another case is replaced under
// its own name, with no second file beside it; the fold of case takes every
// letter, A to Z, both ways.
TEST_F(RunE2e, ADisplayFileInAnotherCaseIsReplacedUnderItsOwnName) {
  struct Case {
    const char* record;  // the display (and source) name
    const char* there;   // the display files' base name on the disk
  };
  const Case cases[] = {{"BANNER", "banner"},
                        {"ABCDEFGH", "abcdefgh"},
                        {"IJKLMNOP", "ijklmnop"},
                        {"qrstuvwx", "QRSTUVWX"},
                        {"yz", "YZ"},
                        {"ZA", "za"}};
  configure();
  std::vector<Rec> records;
  std::map<std::string, std::string> expected;
  for (const Case& c : cases) {
    Rec r = rotation(c.record, 0);
    r.file_count = 1;
    records.push_back(r);
    prepare(c.record, 1);
    for (const char* ext : {".clr", ".bbs"}) {
      std::string name = std::string(c.there) + ext;
      if (c.there[0] >= 'A' && c.there[0] <= 'Z') {
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      }
      dir_.write("DISP/" + name, "old");
      expected["DISP/" + name] = std::string(c.record) + (ext[1] == 'c' ? ".C0" : ".B0");
    }
  }
  schedule(records);
  const Result r = run(kelpday({"--run"}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> in_disp;
  for (const auto& [name, bytes] : tree()) {
    if (name.rfind("DISP/", 0) == 0) in_disp[name] = bytes;
  }
  EXPECT_EQ(in_disp, expected);
}

// A write-back that fails ends the run with status 2: the records after it
// stay as they were in KELPDAY.DAT, whether it is the first write the data
// file meets (before anything is committed) or the first write-back after
// the commit.
TEST_F(RunE2e, AFailedWriteBackEndsTheRun) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  struct Case {
    const char* when;     // the write to KELPDAY.DAT that fails
    bool later_files_in;  // records 1 and 2 have their display files
    const char* due;      // records carried out
  };
  // The run ends at the record that cannot be written back: the records
  // after it in its part are not carried out (write 1) or are (write 2).
  const Case cases[] = {{"1", false, "1 record"}, {"2", true, "3 records"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("write ") + c.when);
    std::filesystem::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
    configure();
    schedule({rotation("ONE", 0), rotation("TWO", 0), rotation("THREE", 0)});
    for (const char* name : {"ONE", "TWO", "THREE"}) prepare(name, 1);
    const std::string before = dir_.read("KELPDAY.DAT").value();
    const Result r =
        run(under_strace("write,pwrite64", "EIO", c.when, "KELPDAY.DAT", kelpday({"--run"})));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "kelpday: #0 ONE: cannot write record 0 back: KELPDAY.DAT: Input/output error\n"
              "KELPDAY 2.20: File I/O Error\n"
              "kelpday: 1 of " +
                  std::string(c.due) + " failed (see KELPDAY.HIS)\n");
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), before);
    EXPECT_EQ(dir_.read("DISP/ONE.CLR"), "ONE.C0");
    EXPECT_EQ(dir_.exists("DISP/TWO.CLR"), c.later_files_in);
    EXPECT_EQ(dir_.exists("DISP/THREE.BBS"), c.later_files_in);
    std::filesystem::remove(dir_.at("KELPDAY.LOG"));
  }
}

// A move changes two directories; when neither can be flushed the move is
// told once, under the display file's name.
TEST_F(RunE2e, AMoveWhoseTwoDirectoriesFailTheirFlushIsToldOnce) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  configure();
  // Due today, so that no faked clock is needed.
  Rec xmas = dated_on(0, 2, "XMAS");
  xmas.bbs_only = 1;
  schedule({xmas});
  dir_.write("KDAT/XMAS.BBS", "xmas");
  std::vector<std::string> cmd = {"strace",    "-f", "-o",
                                  "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0"};
  for (const char* d : {"DISP", "KDAT"}) {
    cmd.push_back("-P");
    cmd.push_back(std::filesystem::canonical(dir_.at(d)).string());
  }
  for (const char* word :
       {"-e", "trace=fsync,fdatasync", "-e", "inject=fsync,fdatasync:error=EIO"}) {
    cmd.push_back(word);
  }
  cmd.push_back(KELPDAY_PATH);
  cmd.push_back("--run");
  const Result r = run(cmd);
  EXPECT_EQ(r.status, 2);
  std::size_t told = 0;
  for (std::size_t at = 0; (at = r.err.find("#0 XMAS", at)) != std::string::npos; ++at) ++told;
  EXPECT_EQ(told, 1u) << r.err;
  EXPECT_NE(r.err.find(": DISP\\XMAS.BBS: Input/output error\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("KDAT\\XMAS.BBS: Input/output error"), std::string::npos) << r.err;
  EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "xmas");
}

// A catch-up that takes files away flushes their directory before KELPDAY.RUN
// says the days are made: else a power cut could bring a deleted display
// file back while the days it went on are never made again.
TEST_F(RunE2e, ACatchUpFlushesTheDirectoryOfItsRemovalsBeforeItRecordsTheDays) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  configure();
  // The last run three days ago, the delete due the day before yesterday.
  Rec old = dated_on(-2, 4, "OLD");
  old.bbs_only = 1;
  schedule({old});
  dir_.write("DISP/OLD.BBS", "old");
  dir_.write("KELPDAY.RUN", local_date(-3) + "\r\n");
  const std::string trace = dir_.at("trace.txt");
  const Result r = run(traced("unlink,unlinkat,fsync,rename,renameat,renameat2", trace,
                              kelpday({"--run", "--catch-up"})));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(dir_.exists("DISP/OLD.BBS"));
  const std::string display = std::filesystem::canonical(dir_.at("DISP")).string();
  std::istringstream lines(dir_.read("trace.txt").value_or(""));
  std::string line;
  bool removed = false, flushed = false, recorded_after = false;
  while (std::getline(lines, line)) {
    // The removal names the file from the display directory's descriptor.
    if (line.find("unlink") != std::string::npos &&
        line.find("<" + display + ">") != std::string::npos &&
        line.find("\"OLD.BBS\"") != std::string::npos) {
      removed = true;
    } else if (removed && line.find("fsync(") != std::string::npos &&
               line.find("<" + display + ">") != std::string::npos) {
      flushed = true;
    } else if (removed && line.find("rename") != std::string::npos &&
               line.find("KELPDAY.RUN\"") != std::string::npos) {
      recorded_after = true;
      break;
    }
  }
  EXPECT_TRUE(removed);
  EXPECT_TRUE(recorded_after);
  EXPECT_TRUE(flushed) << "no flush of " << display << " between the removal and the date";
}

// Each KELPDAY.RUN that a catch-up puts in place after writing records
// follows a flush of KELPDAY.DAT: else a power cut could keep a date (or a
// mark dropped) whose records never reached the disk. On the model and
// day by day (one directory for both, a copy reading a file that a later
// copy of the same day overwrites).
TEST_F(RunE2e, ACatchUpFlushesItsRecordsBeforeEachDateItRecords) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  // The last run four days ago, the copies due two days ago.
  for (const bool day_by_day : {false, true}) {
    SCOPED_TRACE(day_by_day ? "day by day" : "on the model");
    if (day_by_day) {
      configure("DISP\\", "DISP\\");
      Rec welcome = dated_on(-2, 3, "WELCOME"), news = dated_on(-2, 3, "NEWS");
      welcome.source = "NEWS";
      news.source = "FRESH";
      welcome.bbs_only = news.bbs_only = 1;
      schedule({welcome, news, rotation("ROT", 0, 1)});
      for (const char* f : {"NEWS.BBS", "FRESH.BBS", "ROT.B0", "ROT.B1", "ROT.B2"}) {
        dir_.write(std::string("DISP/") + f, f);
      }
      dir_.write("KELPDAY.RUN", local_date(-4) + "\r\n");
    } else {
      two_rotations_four_days_after_the_last_run();
    }
    const std::string trace = dir_.at("trace.txt");
    const Result r = run(traced("write,pwrite64,fsync,fdatasync,rename,renameat,renameat2", trace,
                                kelpday({"--run", "--catch-up"})));
    ASSERT_EQ(r.status, 0) << r.err;
    if (day_by_day) {
      EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "NEWS.BBS");
    }
    std::istringstream lines(dir_.read("trace.txt").value_or(""));
    std::string line;
    bool written = false;  // records written since the last flush of the data file
    int dates = 0;
    while (std::getline(lines, line)) {
      const bool on_data = line.find("KELPDAY.DAT>") != std::string::npos;
      if (on_data && (line.find("pwrite64(") != std::string::npos ||
                      line.find(" write(") != std::string::npos)) {
        written = true;
      } else if (on_data && line.find("sync(") != std::string::npos) {
        written = false;
      } else if (line.find("rename") != std::string::npos &&
                 line.find("KELPDAY.RUN\"") != std::string::npos) {
        ++dates;
        EXPECT_FALSE(written) << "KELPDAY.RUN put in place before the records were flushed: "
                              << line;
      }
    }
    // The marks, the missed days' dates and today's.
    EXPECT_GE(dates, day_by_day ? 5 : 3);
    std::filesystem::remove(trace);
  }
}

// The lines of a long catch-up go into the history with one flush of it,
// not one for each mebibyte of them: each is a journal commit of its own.
TEST_F(RunE2e, ACatchUpFlushesItsManyHistoryLinesOnce) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  configure();
  std::vector<Rec> records;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "R" + std::to_string(i);
    records.push_back(rotation(name, 0));
    prepare(name, 3);
  }
  schedule(records);
  const std::time_t then = std::time(nullptr) - 367 * 86400;
  std::tm last{};
  ::localtime_r(&then, &last);
  char state[32];
  std::strftime(state, sizeof state, "%Y-%m-%d\r\n", &last);
  dir_.write("KELPDAY.RUN", state);
  const std::string trace = dir_.at("trace.txt");
  const Result r =
      run({"strace", "-f", "-y", "-o", trace, "-e", "trace=fsync,fdatasync,unlink,unlinkat", "-E",
           "ASAN_OPTIONS=detect_leaks=0", KELPDAY_PATH, "--run", "--catch-up"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 366 days of 80 copies: mebibytes of lines.
  ASSERT_GT(dir_.read("KELPDAY.HIS").value_or("").size(), std::size_t{2} << 20);
  std::istringstream lines(dir_.read("trace.txt").value_or(""));
  std::string line;
  int flushes = 0;
  bool spool_removed = false;
  while (std::getline(lines, line) && !spool_removed) {
    if (line.find("sync(") != std::string::npos && line.find("/KELPDAY.HIS>") != std::string::npos)
      ++flushes;
    spool_removed =
        line.find("unlink") != std::string::npos && line.find("KELPDAY.HIC\"") != std::string::npos;
  }
  EXPECT_TRUE(spool_removed);
  EXPECT_EQ(flushes, 1);
  std::filesystem::remove(trace);
}

// Today's run made with the missed days: one group commit for them all (one
// flush of the file system), KELPDAY.RUN put in place three times (the mark
// of the days, the mark that the files are in place, today's date with what
// the run left), and today's lines in the history after the days', under
// the run's own program.
TEST_F(RunE2e, ACatchUpMakesTodaysRunInItsOneCommit) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  two_rotations_four_days_after_the_last_run();
  const std::string trace = dir_.at("trace.txt");
  const Result r =
      run(traced("syncfs,rename,renameat,renameat2", trace, kelpday({"--run", "--catch-up"})));
  ASSERT_EQ(r.status, 0) << r.err;
  int syncs = 0, states = 0;
  std::istringstream lines(dir_.read("trace.txt").value_or(""));
  for (std::string line; std::getline(lines, line);) {
    syncs += line.find("syncfs(") != std::string::npos;
    states +=
        line.find("rename") != std::string::npos && line.find("KELPDAY.RUN\"") != std::string::npos;
  }
  std::filesystem::remove(trace);
  EXPECT_EQ(syncs, 1);
  EXPECT_EQ(states, 3);
  // Today's date with what the run left.
  EXPECT_EQ(dir_.read("KELPDAY.RUN").value_or("").rfind(local_date(0) + "\r\nleft ", 0), 0u);
  // Each day's four changes (two display files of each record) and its totals, oldest first: "DAY
  // PROGRAM" and " total" for a line of totals.
  std::vector<std::string> told;
  std::istringstream history(dir_.read("KELPDAY.HIS").value_or(""));
  for (std::string line; std::getline(history, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
    ASSERT_GE(fields.size(), 4u) << line;
    told.push_back(fields[2] + " " + fields[1] + (fields[3] == "total" ? " total" : ""));
  }
  std::vector<std::string> want;
  for (int day = -3; day <= 0; ++day) {
    const std::string program = day == 0 ? "run" : "catch-up";
    for (const char* what : {"", "", "", "", " total"})
      want.push_back(local_date(day) + " " + program + what);
  }
  EXPECT_EQ(told, want);
}

// A run cut short once the files of the missed days and of today's run are
// in place: the next run finishes it and does not make today's run again,
// so the tree ends as the uninterrupted run left it.
TEST_F(RunE2e, ACatchUpCutShortWithTodaysRunInPlaceIsNotMadeTwice) {
  configure();
  const Rec news = rotation("NEWS", 0);
  schedule({news});
  prepare("NEWS", 3);
  // Four rotations of three alternatives: the record changes.
  dir_.write("KELPDAY.RUN", local_date(-4) + "\r\n");
  ASSERT_EQ(run(kelpday({"--run", "--catch-up"})).status, 0);
  const auto whole = tree();
  // As the run left it before its records, its date and its history: the
  // display files in place, the mark listing the record to write back.
  const auto hex = [](const std::string& bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
      static const char digits[] = "0123456789ABCDEF";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  };
  const std::string after = record(0);
  ASSERT_NE(after, news.bytes());
  schedule({news});
  dir_.write("KELPDAY.RUN", local_date(-4) + "\r\ncatch-up through " + local_date(-1) +
                                ", files in place through " + local_date(0) + "\r\nrecord 0 " +
                                hex(news.bytes()) + " " + hex(after) + "\r\n");
  std::filesystem::remove(dir_.at("KELPDAY.HIS"));
  const Result r = run(kelpday({"--run", "--catch-up"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // The history as the run left it is not made here; the lock file holds
  // the pid of its last holder.
  auto now = tree();
  auto want = whole;
  for (auto* t : {&now, &want}) {
    t->erase("KELPDAY.HIS");
    t->erase("KELPDAY.LCK");
  }
  EXPECT_EQ(now, want);
}

TEST_F(RunE2e, UsageErrorsAndTheManagerBranchTouchNothing) {
  configure();
  schedule({rotation("WELCOME", 0)});
  prepare("WELCOME", 1);
  const auto before = tree();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--frob"}, {"--dry-run", "--date", "2027-02-29"}, {"--run", "--dry-run"}, {"-C"}}) {
    const Result r = run(kelpday(args));
    EXPECT_EQ(r.status, 64) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("\nTry 'kelpday --help' for more information.\n"), std::string::npos)
        << r.err;
  }
  // Without arguments the full-screen manager starts; without a terminal
  // it cannot open a window.
  const Result none = run(kelpday({}));
  EXPECT_EQ(none.status, 3);
  EXPECT_NE(none.err.find("terminal"), std::string::npos) << none.err;
  EXPECT_EQ(tree(), before);
  const Result version = run(kelpday({"--version"}));
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("kelpday (KELPDAY) 2.20\nCopyright", 0), 0u) << version.out;
}

// A mistyped -C (or a cron job's directory that went away) is no schedule:
// every mode says so and exits 2, and leaves the directory as it found it,
// without a lock, a log or a history. kdycvt likewise where there is no old
// schedule; kdypack keeps its own status where there is no data file.
TEST_F(RunE2e, EveryModeFailsWhereThereIsNoSchedule) {
  dir_.mkdir("EMPTY");
  dir_.write("in.jsonl", R"({"kind":"deleted"})"
                         "\n");
  const std::string kNoSchedule = "holds no KELPDAY.CFG: not a schedule's directory";
  const struct {
    std::vector<std::string> argv;
    int status;
    std::string said;
  } cases[] = {
      {kelpday({"--run"}), 2, kNoSchedule},
      {kelpday({"--run", "--catch-up", "--verbose"}), 2, kNoSchedule},
      {kelpday({"--dry-run"}), 2, kNoSchedule},
      {kelpday({"--dry-run", "--catch-up"}), 2, kNoSchedule},
      {kelpday({"--agenda"}), 2, kNoSchedule},
      {kelpday({"--agenda", "--json"}), 2, kNoSchedule},
      {kelpday({"--list"}), 2, kNoSchedule},
      {kelpday({"--export"}), 2, kNoSchedule},
      {kelpday({"--export", "backup.jsonl"}), 2, kNoSchedule},
      {kelpday({"--history"}), 2, kNoSchedule},
      {kelpday({"--history", "--json", "--since", "2027-01-01"}), 2, kNoSchedule},
      {kelpday({"--preview", "WELCOME"}), 2, kNoSchedule},
      {kelpday({"--import", dir_.at("in.jsonl")}), 2, kNoSchedule},
      {kelpday({"--import", "-", "--force"}), 2, kNoSchedule},
      {{KDYCVT_PATH, "-sKDAT", "-lY"}, 2, "kdycvt: no KELPDAY.CFG here"},
      {{KDYPACK_PATH}, 1, "kdypack: KELPDAY.DAT: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = c.argv;
    argv.insert(argv.begin() + 1, {"-C", dir_.at("EMPTY")});
    SCOPED_TRACE(std::filesystem::path(argv[0]).filename().string() +
                 (argv.size() > 3 ? " " + argv[3] : std::string()));
    std::vector<std::string> cmd = {"sh", "-c", "exec \"$@\" </dev/null", "sh"};
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    const Result result = run(cmd);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir_.at("EMPTY")));
  }
}

TEST_F(RunE2e, MissingConfigurationAndLogSwitchedOff) {
  schedule({rotation("WELCOME", 0)});
  const Result missing = run(kelpday({"-C", dir_.path(), "--run"}));
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find(" holds no KELPDAY.CFG: not a schedule's directory"),
            std::string::npos)
      << missing.err;
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  EXPECT_FALSE(dir_.exists("KELPDAY.LCK"));

  configure("DISP\\", "KDAT\\", 0);
  const Result off = run(kelpday({"--run"}));
  EXPECT_EQ(off.status, 2);
  EXPECT_NE(off.err.find("KDAT\\WELCOME.C0: No such file or directory"), std::string::npos)
      << off.err;
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
}

// A FIFO or a directory where a prepared file should be: the run must not
// wait on the FIFO nor put either in a display file's place, and the display
// files stay as they were. A copy fails and names the file; a move that
// cannot be made is the schedule run's own to report.
TEST_F(RunE2e, PreparedFileThatIsNotAFileIsRefused) {
  struct Case {
    const char* what;
    Rec record;
    const char* prepared;  // made a FIFO or a directory
    bool fails;            // the run ends with an error that names it
  };
  const Case cases[] = {
      {"rotation", rotation("WELCOME", 0), "KDAT/WELCOME.C0", true},
      {"copy online", dated(3, "WELCOME", 12, 25), "KDAT/WELCOME.CLR", true},
      {"move online", dated(2, "WELCOME", 12, 25), "KDAT/WELCOME.CLR", false},
  };
  for (const Case& c : cases) {
    // The dated records are due on 12-25.
    if (c.record.kind != 1 && !faketime_usable()) continue;
    for (const bool fifo : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (fifo ? " from a FIFO" : " from a directory"));
      std::filesystem::remove_all(dir_.at("KDAT"));
      std::filesystem::remove_all(dir_.at("DISP"));
      dir_.mkdir("KDAT");
      dir_.mkdir("DISP");
      configure();
      schedule({c.record});
      prepare("WELCOME", 1);
      dir_.write("KDAT/WELCOME.BBS", "prepared bbs");
      std::filesystem::remove(dir_.at(c.prepared));
      if (fifo) {
        ASSERT_EQ(::mkfifo(dir_.at(c.prepared).c_str(), 0644), 0);
      } else {
        dir_.mkdir(c.prepared);
      }
      dir_.write("DISP/WELCOME.CLR", "old clr");
      // A run that waited on the FIFO is ended after a while: status 124.
      std::vector<std::string> argv = {"timeout", "20", KELPDAY_PATH, "--run"};
      if (c.record.kind != 1) argv = at_time("2027-12-25 12:00:00", argv);
      const Result run_result = run(argv);
      EXPECT_NE(run_result.status, 124) << "the run waited on the FIFO";
      if (c.fails) {
        EXPECT_NE(run_result.status, 0);
        const std::string name = std::string(c.prepared).substr(5);
        EXPECT_NE(run_result.err.find(name), std::string::npos) << run_result.err;
        if (fifo) {
          EXPECT_NE(run_result.err.find("not a regular file (a FIFO)"), std::string::npos)
              << run_result.err;
        }
      }
      EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "old clr");
      EXPECT_TRUE(dir_.exists(c.prepared));  // not moved into the display directory
      for (const auto& e : std::filesystem::directory_iterator(dir_.at("DISP"))) {
        EXPECT_NE(e.path().filename().string().rfind(".kelpday-", 0), 0u) << "temporary file left";
      }
      std::filesystem::remove(dir_.at("KELPDAY.LOG"));
    }
  }
}

// Run as root (by cron), the display files keep the BBS's owner, group and
// mode, so that the BBS can go on reading and replacing them.
TEST_F(RunE2e, RunAsRootKeepsTheDisplayFilesOwnerAndMode) {
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root";
  configure();
  schedule({rotation("WELCOME", 0)});
  prepare("WELCOME", 1);
  for (const char* file : {"DISP/WELCOME.CLR", "DISP/WELCOME.BBS"}) {
    dir_.write(file, "old");
    ASSERT_EQ(::chown(dir_.at(file).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(dir_.at(file).c_str(), 0640), 0);
  }
  const Result r = run(kelpday({"--run"}));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* file : {"DISP/WELCOME.CLR", "DISP/WELCOME.BBS"}) {
    SCOPED_TRACE(file);
    struct stat st;
    ASSERT_EQ(::stat(dir_.at(file).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "WELCOME.C0");
}

// A display file keeps its whole mode (set-group-ID and sticky bits too)
// and, for a user other than root, the group of which the user is a member;
// a lock file that such a user cannot write still locks the schedule. The
// cases of a user other than root run as nobody (uid 65534), which needs
// root to switch to.
TEST_F(RunE2e, ARunKeepsModesAndGroupsAndLocksAsAnyUser) {
  ASSERT_EQ(::geteuid(), 0u)
      << "the suite runs as root, to own files as other users and to switch to one";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kShared = 4242;  // the BBS's group
  struct Case {
    const char* what;
    bool as_nobody;  // else as root
    mode_t mode;     // of the display files
    uid_t owner;
    gid_t group;
    bool lock_0444;  // KELPDAY.LCK there, mode 0444, owned by root
    uid_t owner_after;
  };
  const Case cases[] = {
      {"root, sticky", false, 01664, kNobody, kShared, false, kNobody},
      {"root, set-group-ID", false, 02664, kNobody, kShared, false, kNobody},
      {"root, set-group-ID and sticky, group may run it", false, 03775, kNobody, kShared, false,
       kNobody},
      {"a member of the group", true, 02664, 0, kShared, false, kNobody},
      {"a member of the group, group may run it", true, 03775, 0, kShared, false, kNobody},
      {"not root, a lock file it cannot write", true, 0664, kNobody, kNobody, true, kNobody},
  };
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  const std::string nobody_problem = as_nobody_problem();
  dir_.mkdir("bin");
  std::filesystem::copy_file(KELPDAY_PATH, dir_.at("bin/kelpday"));
  ASSERT_EQ(::chmod(dir_.at("bin/kelpday").c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.as_nobody && !nobody_problem.empty()) continue;
    for (const char* name : {"KELPDAY.LCK", "KELPDAY.RUN", "KELPDAY.LOG"})
      std::filesystem::remove(dir_.at(name));
    configure();
    schedule({rotation("WELCOME", 0)});
    prepare("WELCOME", 1);
    for (const char* d : {"DISP", "KDAT"}) ASSERT_EQ(::chmod(dir_.at(d).c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0666), 0);
    if (c.lock_0444) {
      dir_.write("KELPDAY.LCK", "");
      ASSERT_EQ(::chmod(dir_.at("KELPDAY.LCK").c_str(), 0444), 0);
    }
    for (const char* file : {"DISP/WELCOME.CLR", "DISP/WELCOME.BBS"}) {
      dir_.write(file, "old");
      ASSERT_EQ(::chown(dir_.at(file).c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(dir_.at(file).c_str(), c.mode), 0);
    }
    const Result r = run(c.as_nobody ? as_nobody({kShared}, {"bin/kelpday", "--run"})
                                     : std::vector<std::string>{dir_.at("bin/kelpday"), "--run"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* file : {"DISP/WELCOME.CLR", "DISP/WELCOME.BBS"}) {
      SCOPED_TRACE(file);
      struct stat st;
      ASSERT_EQ(::stat(dir_.at(file).c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, c.owner_after);
      EXPECT_EQ(st.st_gid, c.group);
      EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "WELCOME.C0");
    EXPECT_EQ(record(0), rotation("WELCOME", 1).bytes());
  }
  EXPECT_EQ(nobody_problem, "") << "the cases as nobody did not run";
}

// A BBS user's symbolic link in place of a prepared file, to a file only
// root may read: a run as root does not copy it into a display file.
TEST_F(RunE2e, RunAsRootDoesNotCopyThroughAUsersLinkToRootsFile) {
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root";
  configure();
  schedule({rotation("NEWS", 0), rotation("WELCOME", 0)});
  prepare("NEWS", 1);
  prepare("WELCOME", 1);
  dir_.write("secret", "root only");
  ASSERT_EQ(::chmod(dir_.at("secret").c_str(), 0600), 0);
  ASSERT_EQ(::unlink(dir_.at("KDAT/NEWS.C0").c_str()), 0);
  ASSERT_EQ(::symlink(dir_.at("secret").c_str(), dir_.at("KDAT/NEWS.C0").c_str()), 0);
  ASSERT_EQ(::lchown(dir_.at("KDAT/NEWS.C0").c_str(), 65534, 65534), 0);
  for (const char* when : {"once", "again"}) {
    const Result r = run(kelpday({"--run"}));
    EXPECT_EQ(r.status, 2) << when;
    EXPECT_NE(r.err.find("not followed by a run as root"), std::string::npos) << when << r.err;
    EXPECT_NE(dir_.read("DISP/NEWS.CLR").value_or(""), "root only") << when;
    EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "WELCOME.C0") << when;
  }
  EXPECT_FALSE(dir_.exists("DISP/NEWS.CLR"));
}

TEST_F(RunE2e, TheNextRunRemovesWhatAKilledOneLeft) {
  configure();
  schedule({rotation("WELCOME", 0)});
  prepare("WELCOME", 1);
  dir_.write("DISP/.kelpday-a1b2c3", "half a screen");
  dir_.write(".kelpday-x9y8z7", "half a state");
  dir_.write("DISP/.kelpday-notmine", "other");
  const Result r = run(kelpday({"--run"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(dir_.exists("DISP/.kelpday-a1b2c3"));
  EXPECT_FALSE(dir_.exists(".kelpday-x9y8z7"));
  EXPECT_TRUE(dir_.exists("DISP/.kelpday-notmine"));
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELCOME.B0");
}

// The history dates each run with the local time it ran at, and --history
// and --preview read what the runs leave.
TEST_F(RunE2e, TheHistoryHasTheLocalTimeOfEachRun) {
  if (!faketime_usable()) GTEST_SKIP() << "faketime does not mix with the sanitizers";
  configure();
  schedule({rotation("WELCOME", 0)});
  prepare("WELCOME", 3);
  const Result preview = run(at_time(
      "2027-12-25 00:01:00", kelpday({"--preview", "WELCOME", "--date", "2027-12-26", "--raw"})));
  EXPECT_EQ(preview.status, 0) << preview.err;
  for (const char* when : {"2027-12-25 00:05:00", "2027-12-26 00:05:00"}) {
    const Result r = run(at_time(when, {"env", "TZ=UTC", KELPDAY_PATH, "--run"}));
    ASSERT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(preview.out, dir_.read("DISP/WELCOME.CLR"));
  const Result h = run(kelpday({"--history", "--since", "2027-12-26"}));
  ASSERT_EQ(h.status, 0) << h.err;
  // The faked clock goes on from 00:05:00: a loaded machine may take a
  // second or more to get there.
  EXPECT_EQ(h.out.substr(0, 17), "2027-12-26 00:05:") << h.out;
  EXPECT_NE(h.out.find(" run #0 WELCOME: rotate KDAT\\WELCOME.C1 to DISP\\WELCOME.CLR\n"),
            std::string::npos)
      << h.out;
  EXPECT_NE(h.out.find(" run: totals: 1 record, 1 changed, 0 failed\n"), std::string::npos)
      << h.out;
  EXPECT_EQ(std::count(h.out.begin(), h.out.end(), '\n'), 3);
}

// What --preview gives a terminal in a UTF-8 locale that this host does not
// have (as ssh passes one), in another locale, and with --raw.
TEST_F(RunE2e, PreviewGivesATerminalOnlyWhatAScreenShows) {
  configure();
  schedule({});
  const std::string art = "\x1B[1;33m\xC9\xCD\xBB\x1B]52;c;eA==\x07\x1B[c\x9B\x1B[0m\r\n";
  dir_.write("DISP/ART.CLR", art);
  struct Case {
    std::vector<std::string> env;
    std::vector<std::string> more;
    std::string out;
  };
  const Case cases[] = {
      {{"LC_ALL=", "LC_CTYPE=", "LANG=xx_NOWHERE.UTF-8"},
       {},
       "\x1B[1;33m╔═╗^[]52;c;eA==^G^[[c¢\x1B[0m\r\n"},
      {{"LC_ALL=xx_NOWHERE.utf8"}, {}, "\x1B[1;33m╔═╗^[]52;c;eA==^G^[[c¢\x1B[0m\r\n"},
      {{"LC_ALL=C"}, {}, "\x1B[1;33m\xC9\xCD\xBB^[]52;c;eA==^G^[[c<9B>\x1B[0m\r\n"},
      {{"LC_ALL=xx_NOWHERE.UTF-8"}, {"--raw"}, art},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), c.env.begin(), c.env.end());
    argv.insert(argv.end(), {KELPDAY_PATH, "--preview", "ART"});
    argv.insert(argv.end(), c.more.begin(), c.more.end());
    const Result r = run(argv);
    EXPECT_EQ(r.status, 0) << c.env.back() << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.env.back();
  }
}

// Every mode checks its standard output at the end: a full disk or a closed
// descriptor is a failure with a message, never exit 0.
TEST_F(RunE2e, AStandardOutputThatFailsIsAFailureOfEveryMode) {
  configure();
  schedule({rotation("WELCOME", 0)});
  prepare("WELCOME", 3);
  dir_.write("KELPDAY.RUN", "2027-01-01\r\n");
  dir_.write("KELPDAY.HIS", "2027-01-01 00:05:00\trun\t\ttotal\t1\t1\t0\tok\t\r\n");
  struct Case {
    std::vector<std::string> argv;
    int status;  // when the output fails
  };
  const Case cases[] = {
      {kelpday({"--list"}), 2},
      {kelpday({"--agenda", "--from", "2027-01-01"}), 2},
      {kelpday({"--agenda", "--json", "--from", "2027-01-01"}), 2},
      {kelpday({"--dry-run", "--date", "2027-01-05"}), 2},
      {kelpday({"--dry-run", "--catch-up", "--date", "2027-01-05"}), 2},
      {kelpday({"--help"}), 2},
      {kelpday({"--version"}), 2},
      {kelpday({"--export"}), 2},
      {kelpday({"--history"}), 2},
      {kelpday({"--preview", "WELCOME"}), 2},
      {kelpday({"--preview", "WELCOME", "--which"}), 2},
      {kelpday({"--run", "--verbose"}), 2},
      {{KDYPACK_PATH, "--help"}, 1},
      {{KDYPACK_PATH, "--version"}, 1},
      {{KDYPACK_PATH, "--verbose"}, 1},  // the banner: not on a terminal unless asked
      {{KDYCVT_PATH, "--help"}, 2},
      {{KDYCVT_PATH, "--version"}, 2},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& word : c.argv) line += " " + word;
    for (const char* redirect : {">/dev/full", ">&-"}) {
      std::vector<std::string> argv = {"sh", "-c", std::string("exec \"$@\" ") + redirect, "sh"};
      argv.insert(argv.end(), c.argv.begin(), c.argv.end());
      const Result r = run(argv);
      EXPECT_EQ(r.status, c.status) << line << " " << redirect << "\n" << r.err;
      // The export tells it its own way.
      EXPECT_TRUE(r.err.find("write error: standard output") != std::string::npos ||
                  r.err.starts_with("kelpday: cannot write the export: standard output: "))
          << line << " " << redirect << "\n"
          << r.err;
      // kelpday says why, in every mode.
      if (c.argv[0] == KELPDAY_PATH) {
        EXPECT_TRUE(r.err.find("standard output: No space left on device\n") != std::string::npos ||
                    r.err.find("standard output: Bad file descriptor\n") != std::string::npos)
            << line << " " << redirect << "\n"
            << r.err;
      }
    }
    EXPECT_EQ(run(c.argv).status, 0) << line;
  }
  // A closed standard output that nothing is written to is no failure.
  const Result quiet = run({"sh", "-c", "exec \"$@\" >&-", "sh", KELPDAY_PATH, "--run"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

// Memory that runs out during a run: a message, the log line, status 2 and
// no temporary file left, at whatever point it runs out.
TEST_F(RunE2e, OutOfMemoryEndsARunWithStatusTwoAndItsTemporariesRemoved) {
  if (KELPDAY_SANITIZED)
    GTEST_SKIP() << "a sanitizer's runtime needs more address space than is limited";
  configure();
  std::vector<Rec> records;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "R" + std::to_string(i);
    records.push_back(rotation(name, 0));
    dir_.write("KDAT/" + name + ".C0", name);
    dir_.write("KDAT/" + name + ".B0", name);
  }
  for (Rec& r : records) r.file_count = 1;
  schedule(records);
  int out_of_memory = 0;
  for (int kbytes = 6000; kbytes <= 40000; kbytes += 2000) {
    const Result r = run({"sh", "-c", "ulimit -v " + std::to_string(kbytes) + " && exec \"$@\"",
                          "sh", KELPDAY_PATH, "--run"});
    if (r.status == 127) continue;  // too little to load the program at all
    if (r.status == 0) break;
    ASSERT_EQ(r.status, 2) << kbytes << " KiB:\n" << r.err;
    EXPECT_NE(r.err.find("kelpday: out of memory"), std::string::npos) << kbytes << " KiB:\n"
                                                                       << r.err;
    EXPECT_NE(dir_.read("KELPDAY.LOG").value_or("").find("KELPDAY 2.20: Out of Memory\r\n"),
              std::string::npos);
    ++out_of_memory;
    for (const auto& e : std::filesystem::directory_iterator(dir_.at("DISP"))) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".kelpday-"))
          << kbytes << " KiB left " << e.path();
    }
  }
  if (out_of_memory == 0) GTEST_SKIP() << "no limit stopped the run part way";
}

// A long schedule is planned and committed in parts: each record is written
// back at its own place, the parts' edges too.
TEST_F(RunE2e, ALongScheduleRunsInPartsEachRecordInItsPlace) {
  configure();
  const std::vector<std::size_t> due = {0, 1, 2047, 2048, 2049, 4095, 4096, 4499};
  std::vector<Rec> records(4500, Rec{"deleted", "OLD", 0, 0, 0, 3, 7, 0, 0, 0});
  for (std::size_t i : due) {
    records[i] = rotation("R" + std::to_string(i), 0);
    prepare(records[i].display, 1);
  }
  schedule(records);
  const Result r = run(kelpday({"--run"}));
  ASSERT_EQ(r.status, 0) << r.err;
  for (std::size_t i : due) {
    const std::string name = "R" + std::to_string(i);
    EXPECT_EQ(record(i), rotation(name, 1).bytes()) << i;
    EXPECT_EQ(dir_.read("DISP/" + name + ".BBS"), name + ".B0");
  }
  for (std::size_t i : {2u, 2046u, 2050u, 4097u}) EXPECT_EQ(record(i), records[i].bytes()) << i;
  // One line of totals for the run, whatever its parts.
  const Result h = run(kelpday({"--history"}));
  ASSERT_EQ(h.status, 0) << h.err;
  EXPECT_EQ(std::count(h.out.begin(), h.out.end(), '\n'), 2 * due.size() + 1) << h.out;
  EXPECT_NE(h.out.find(" run: totals: 8 records, 8 changed, 0 failed\n"), std::string::npos)
      << h.out;
}

// A part is 2,048 records: a part that stopped on a failed write-back ends
// the run before today is recorded and before the next part; each part
// flushes the display file system once; a record that holds no stamp takes
// the stamp form of the whole schedule, not of its part.
TEST_F(RunE2e, APartIsWholeAndOneThatStoppedEndsTheRun) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  configure();
  const Rec deleted{"deleted", "OLD", 0, 0, 0, 3, 7, 0, 0, 0};
  const auto lay_out = [&](std::size_t count) {
    std::filesystem::remove_all(dir_.at("DISP"));
    std::filesystem::remove_all(dir_.at("KDAT"));
    std::filesystem::remove(dir_.at("KELPDAY.RUN"));
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    std::vector<Rec> records(count, deleted);
    for (std::size_t i = 0; i < count; ++i) {
      records[i] = rotation("R" + std::to_string(i), 0, 1);
      dir_.write("KDAT/R" + std::to_string(i) + ".B0", "b0");
    }
    schedule(records);
  };
  // Each part one flush of the display file system.
  int syncs[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    lay_out(2048 + static_cast<std::size_t>(k));
    const std::string trace = dir_.at("trace.txt");
    const Result r = run(traced("syncfs", trace, kelpday({"--run"})));
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(dir_.read("trace.txt").value_or(""));
    for (std::string line; std::getline(lines, line);)
      syncs[k] += line.find("syncfs(") != std::string::npos;
    std::filesystem::remove(trace);
  }
  EXPECT_GE(syncs[0], 1);
  EXPECT_EQ(syncs[1], syncs[0] + 1);

  // The first part's write-back fails: the second part is not made, and
  // today is not recorded.
  lay_out(2049);
  const Result failed =
      run(under_strace("write,pwrite64", "EIO", "1", "KELPDAY.DAT", kelpday({"--run"})));
  EXPECT_EQ(failed.status, 2) << failed.err;
  EXPECT_FALSE(dir_.exists("KELPDAY.RUN"));
  EXPECT_FALSE(dir_.exists("DISP/R2048.BBS"));
  EXPECT_EQ(record(2048), rotation("R2048", 0, 1).bytes());

  // Day counts in the first part only: the record of the second part that
  // holds no stamp is stamped as a day count too.
  const long today = static_cast<long>(std::time(nullptr) / 86400) - 7305;  // days since 1990
  std::vector<Rec> records(2049, deleted);
  records[1] = Rec{"SEVEN", "SEVEN", 1, 1, 7, static_cast<std::uint16_t>(today - 3), 0, 1, 3, 0};
  records[2048] = Rec{"FRESH", "FRESH", 1, 1, 7, 0, 0, 1, 3, 0};
  dir_.write("KDAT/FRESH.B0", "fresh");
  schedule(records);
  const Result stamped = run(kelpday({"--run"}));
  ASSERT_EQ(stamped.status, 0) << stamped.err;
  const std::string fresh = record(2048);
  const unsigned stamp =
      static_cast<unsigned char>(fresh[24]) | static_cast<unsigned char>(fresh[25]) << 8;
  EXPECT_GE(stamp, static_cast<unsigned>(today - 1)) << "not a day count: " << stamp;
  EXPECT_LE(stamp, static_cast<unsigned>(today + 1));
  EXPECT_EQ(record(1), records[1].bytes());
}

// A hard limit of very few open files: the run commits its files in parts,
// down to one at a time, and every record is carried out. Below that (no
// room for a prepared file and its replacement at once) the records fail.
TEST_F(RunE2e, AHardLimitOfFewOpenFilesCommitsInParts) {
  // The sanitizers' runtime needs descriptors of its own (it checks that
  // memory is readable through a pipe), which these limits take from it.
  if (KELPDAY_SANITIZED)
    GTEST_SKIP() << "the sanitizers need descriptors these limits leave none of";
  // Beside the standard streams a run holds KELPDAY.LCK, KELPDAY.DAT, its
  // two directories and their locks: a copy at a time needs two more.
  const struct {
    int limit;
    bool runs;
  } cases[] = {{12, true}, {11, true}, {10, false}, {9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("open files: " + std::to_string(c.limit));
    configure();
    std::vector<Rec> records;
    for (int i = 0; i < 40; ++i) records.push_back(rotation("R" + std::to_string(i), 0));
    schedule(records);
    for (const Rec& rec : records) prepare(rec.display, 1);
    // Only the standard streams open, as cron leaves them: every other
    // descriptor the test process passes on is closed (bash closes any
    // number, sh only those below 10).
    const Result r =
        run({"bash", "-c",
             "for fd in $(ls /proc/$$/fd); do [ \"$fd\" -gt 2 ] && eval \"exec $fd>&-\"; "
             "done; ulimit -n " +
                 std::to_string(c.limit) + " && exec \"$@\"",
             "bash", KELPDAY_PATH, "--run"});
    if (c.runs) {
      ASSERT_EQ(r.status, 0) << r.err;
      for (int i : {0, 17, 39}) {
        const std::string name = "R" + std::to_string(i);
        EXPECT_EQ(dir_.read("DISP/" + name + ".CLR"), name + ".C0");
        EXPECT_EQ(dir_.read("DISP/" + name + ".BBS"), name + ".B0");
        EXPECT_EQ(record(static_cast<std::size_t>(i)), rotation(name, 1).bytes());
      }
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_NE(r.err.find("Too many open files"), std::string::npos) << r.err;
      // With its files held and one more, a run is refused before it
      // begins, in one line, rather than failing every record.
      if (c.limit == 10) {
        EXPECT_EQ(
            r.err.rfind("kelpday: cannot run the schedule: too few files can be opened (9 open, "
                        "at most 10): Too many open files\n",
                        0),
            0u)
            << r.err;
      }
      EXPECT_EQ(record(0), rotation("R0", 0).bytes());
    }
    for (const auto& e : std::filesystem::directory_iterator(dir_.at("DISP"))) {
      EXPECT_NE(e.path().filename().string().rfind(".kelpday-", 0), 0u) << e.path();
      std::filesystem::remove(e.path());
    }
  }
}

// The modes of the temporary files of a commit, read from its strace: each
// is made with no more through its group than the others get while its
// group may still be another one, and display files of mode 02770 get their
// set-group-ID bit (which a write by anyone but root clears) back after the
// last write and before the flush that makes them durable.
TEST_F(RunE2e, TemporaryFilesGetTheirModeInTheSafeOrder) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  configure();
  schedule({rotation("WELCOME", 0)});
  prepare("WELCOME", 1);
  // Another user's and group's when run as root, as CI runs.
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 65534 : ::geteuid();
  const gid_t group = root ? 4242 : ::getegid();
  for (const char* file : {"DISP/WELCOME.CLR", "DISP/WELCOME.BBS"}) {
    dir_.write(file, "old");
    ASSERT_EQ(::chown(dir_.at(file).c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(dir_.at(file).c_str(), 02770), 0);
  }
  const std::string trace = dir_.at("trace.txt");
  const Result r =
      run(traced("openat,open,creat,fchmod,fchown,write,pwrite64,sendfile,"
                 "copy_file_range,splice,syncfs,fsync,fdatasync",
                 trace, kelpday({"--run"})));
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* file : {"DISP/WELCOME.CLR", "DISP/WELCOME.BBS"}) {
    struct stat st;
    ASSERT_EQ(::stat(dir_.at(file).c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 07777, 02770u) << file;
    EXPECT_EQ(st.st_gid, group) << file;
  }
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "WELCOME.C0");

  // Each temporary file of DISP by its path: the mode it was made with,
  // and the lines of its last write, of its set-group-ID mode set again
  // after that write, and of the first flush after it.
  struct Temporary {
    std::string made;                   // the mode of the open that made it
    int chowned = -1, group_bits = -1;  // its fchown; the first fchmod that gives its group bits
    int last_write = -1, restored = -1, flushed = -1;
  };
  const std::string disp = std::filesystem::canonical(dir_.at("DISP")).string();
  std::map<std::string, Temporary> temps;
  std::istringstream lines(dir_.read("trace.txt").value_or(""));
  std::string line;
  for (int n = 0; std::getline(lines, line); ++n) {
    const std::size_t temp_at = line.find("<" + disp + "/.kelpday-");
    const std::size_t call_at = line.find_first_not_of("0123456789 ");
    if (call_at == std::string::npos) continue;
    const std::string call = line.substr(call_at, line.find('(', call_at) - call_at);
    if (call == "syncfs") {
      for (auto& [path, t] : temps) {
        if (t.last_write >= 0 && t.flushed < 0) t.flushed = n;
      }
    }
    if (temp_at == std::string::npos) continue;
    const std::string path = line.substr(temp_at + 1, line.find('>', temp_at) - temp_at - 1);
    Temporary& t = temps[path];
    if (call == "openat" || call == "open" || call == "creat") {
      const std::size_t mode_at = line.rfind(", ") + 2;
      t.made = line.substr(mode_at, line.find(')', mode_at) - mode_at);
    } else if (call == "write" || call == "pwrite64" || call == "sendfile" ||
               call == "copy_file_range" || call == "splice") {
      t.last_write = n;  // here temporary files are only written to
    } else if (call == "fchown") {
      if (t.chowned < 0) t.chowned = n;
    } else if (call == "fchmod" && line.find(", 02770)") != std::string::npos) {
      if (t.group_bits < 0) t.group_bits = n;
      if (t.last_write >= 0 && t.flushed < 0) t.restored = n;
    } else if ((call == "fsync" || call == "fdatasync") && t.last_write >= 0 && t.flushed < 0) {
      t.flushed = n;
    }
  }
  ASSERT_EQ(temps.size(), 2u) << dir_.read("trace.txt").value_or("");
  for (const auto& [path, t] : temps) {
    SCOPED_TRACE(path);
    EXPECT_EQ(t.made, "0700");
    // As root the group is given (the file is made in root's); anyone
    // else's file is made in the group wanted here.
    EXPECT_EQ(t.chowned >= 0, root);
    EXPECT_LT(t.chowned, t.group_bits);
    EXPECT_GE(t.last_write, 0);
    EXPECT_GE(t.flushed, 0);
    EXPECT_GT(t.restored, t.last_write);
    EXPECT_LT(t.restored, t.flushed);
  }
}

// A close of standard output that fails at the end of a program is a
// failure of it, told, as a failed write is.
TEST_F(RunE2e, AFailedCloseOfStandardOutputIsAFailure) {
  if (!strace_works()) GTEST_FAIL() << "strace cannot trace here";
  // The sanitizers' runtime closes and writes on its own at exit, where the
  // injected close would land; the plain build runs it.
  if (KELPDAY_SANITIZED) GTEST_SKIP() << "the sanitizers' runtime takes the injected close";
  struct Case {
    const char* program;
    int status;
    const char* told;
  };
  const Case cases[] = {
      {KELPDAY_PATH, 2, "kelpday: write error: standard output: Input/output error\n"},
      {KDYPACK_PATH, 1, "kdypack: write error: standard output: Input/output error\n"},
      {KDYCVT_PATH, 2, "kdycvt: write error: standard output: Input/output error\n"},
  };
  dir_.write("out.txt", "");
  const std::string out = std::filesystem::canonical(dir_.at("out.txt")).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    dir_.write("out.txt", "");
    const Result r =
        run({"sh", "-c", "exec \"$@\" >out.txt", "sh", "strace", "-f", "-o", "/dev/null", "-e",
             "trace=close", "-e", "inject=close:error=EIO", "-P", out, c.program, "--version"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.told);
    EXPECT_NE(dir_.read("out.txt").value_or(""), "");  // written, then its close failed
  }
}

}  // namespace
}  // namespace kelpday::testing
