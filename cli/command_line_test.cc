#include "cli/command_line.h"

#include "cli/exit_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "common/config.h"
#include "common/error_testing.h"
#include "common/record.h"
#include "platform/schedule_lock.h"
#include "platform/scratch_dir.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

using testing::ErrorExitTrap;

// A record that rotates every 7 days among three alternatives, numbered 0 to 2. Its last run, 100,
// is a DOS stamp for 5 March 2027, so it is due on the fixture's date. next_index picks the files:
// 1 means NAME.C1 and NAME.B1.
ScheduleRecord rotation(const char* name, std::uint16_t next_index) {
  ScheduleRecord r;
  set_name_text(r.display_name, name);
  set_name_text(r.source_name, name);
  r.kind = 1;
  r.rotation_mode = 1;
  r.rotation_arg = 7;
  r.last_run_or_month = 100;
  r.file_count = 3;
  r.next_index = next_index;
  return r;
}

// A record for one day of the year. Kinds 2 to 4 keep the month in the field where a rotation
// keeps its last run. With bbs_only set, only the .BBS file is concerned, so a test need not
// supply a .CLR.
ScheduleRecord dated(std::uint16_t kind, const char* name, std::uint16_t month, std::uint16_t day) {
  ScheduleRecord r;
  set_name_text(r.display_name, name);
  set_name_text(r.source_name, name);
  r.kind = kind;
  r.last_run_or_month = month;
  r.day = day;
  r.bbs_only = 1;
  return r;
}

// A BBS tree in a scratch directory: KELPDAY.CFG, KELPDAY.DAT, DISP, KDAT.
class Cli : public ::testing::Test {
 protected:
  // Writes neither KELPDAY.CFG nor KELPDAY.DAT, so a test can start with either of them missing.
  Cli() : clock_(make_date(2027, 12, 25)) {
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
  }
  // Both are process-wide; without the reset the next test would start with this one's
  // configuration and record state.
  ~Cli() override {
    record_reset();
    config = ConfigRecord{};
  }

  // The paths are stored in DOS form with a closing backslash, which is why the expected messages
  // say DISP\WELCOME.CLR while the tests themselves use DISP/WELCOME.CLR.
  void write_config(std::uint16_t log_on = 1) {
    ConfigRecord c;
    set_path_text(c.display_path, "DISP\\");
    set_path_text(c.data_path, "KDAT\\");
    c.log_on = log_on;
    const auto bytes = encode_config(c);
    dir_.write("KELPDAY.CFG", std::string(bytes.begin(), bytes.end()));
  }
  // Records lie back to back without a header, so record i starts at i * kRecordSize, which
  // stored() relies on. An empty list gives an empty file, not a missing one.
  void write_records(const std::vector<ScheduleRecord>& records) {
    std::string bytes;
    for (const ScheduleRecord& r : records) {
      const auto b = encode_record(r);
      bytes.append(b.begin(), b.end());
    }
    dir_.write("KELPDAY.DAT", bytes);
  }
  // Decodes from the file on disk, so it shows what a run really wrote back. The file must exist
  // and index must be below its number of records.
  ScheduleRecord stored(std::uint64_t index) {
    const std::string bytes = dir_.read("KELPDAY.DAT").value();
    return decode_record(reinterpret_cast<const std::uint8_t*>(bytes.data()) + index * kRecordSize);
  }
  // Sorted because the iterator's order is unspecified. It compares names only, so a test that
  // must prove a file's content unchanged has to read that file as well.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
      names.push_back(std::filesystem::relative(e.path(), dir_.path()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Runs the command line; error_exit's code when it ends the program.
  int run(const std::vector<std::string>& args) {
    // Each call starts with empty streams, so a check after several runs sees the output of the
    // last one only.
    out_.str("");
    err_.str("");
    int status = 0;
    const int code = ErrorExitTrap::exit_code_of(
        [&] { status = run_command_line(parse_options(args), clock_, out_, err_); });
    // -1000 stands for a callback that returned normally, in which case the status it stored
    // counts; another value is the code given to error_exit.
    return code == -1000 ? status : code;
  }

  testing::ScratchDir dir_;
  ErrorExitTrap trap_;
  FixedClock clock_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(Cli, UsageErrorsSayWhatAndTouchNothing) {
  write_config();
  write_records({rotation("WELCOME", 0)});
  const auto before = entries();
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--frob"},
                                             {"--dry-run", "--date", "2027-02-30"},
                                             {"--run", "--date", "2027-12-25"},
                                             {"-C", "DISP"}}) {
    EXPECT_EQ(run(args), kExitUsage) << args[0];
    EXPECT_EQ(out_.str(), "");
    const std::string err = err_.str();
    EXPECT_EQ(err.rfind("kelpday: ", 0), 0u) << err;
    EXPECT_NE(err.find("\nTry 'kelpday --help' for more information.\n"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  }
  EXPECT_EQ(entries(), before);
}

TEST_F(Cli, HelpAndVersion) {
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(out_.str().rfind("kelpday (KELPDAY) 2.20\n", 0), 0u) << out_.str();
  EXPECT_NE(out_.str().find("\nLicense MIT"), std::string::npos) << out_.str();
  EXPECT_EQ(run({"--help"}), 0);
  for (const char* option : {"--run", "--dry-run", "--date", "-v, --verbose", "--directory=DIR",
                             "--wait=SECONDS", "--version"}) {
    EXPECT_NE(out_.str().find(option), std::string::npos) << option;
  }
  EXPECT_EQ(err_.str(), "");
}

// next_index 1 takes the .C1 and .B1 files and moves on to 2. A run without --verbose that
// succeeds says nothing and writes no log, although the log is switched on.
TEST_F(Cli, RunRotatesQuietly) {
  write_config();
  write_records({rotation("WELCOME", 1)});
  dir_.write("KDAT/WELCOME.C1", "clr one");
  dir_.write("KDAT/WELCOME.B1", "bbs one");
  EXPECT_EQ(run({"--run"}), 0);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "clr one");
  EXPECT_EQ(stored(0).next_index, 2);
  // The record held a DOS stamp (100), and gets one back: 37 + 358.
  EXPECT_EQ(stored(0).last_run_or_month, 395);
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
}

TEST_F(Cli, RunsShareDayStampsWithTheDosProgramAcrossTheNewYear) {
  // Two every-7-days records: one rotated by the DOS program on 20 December
  // 2026 (its stamp 389), one rotated here on the same day (day 13502).
  write_config();
  ScheduleRecord dos = rotation("DOSSIDE", 0);
  dos.last_run_or_month = 389;
  ScheduleRecord ours = rotation("OURS", 0);
  ours.last_run_or_month = 13502;
  write_records({dos, ours});
  for (const char* name : {"DOSSIDE", "OURS"}) {
    for (const char* ext : {".C0", ".B0", ".C1", ".B1", ".C2", ".B2"}) {
      dir_.write(std::string("KDAT/") + name + ext, std::string(name) + ext);
    }
  }
  const struct {
    CivilDate day;
    const char* shown;  // DOSSIDE.CLR, the same for OURS
    std::uint16_t dos_stamp, our_stamp;
  } runs[] = {
      {make_date(2026, 12, 21), nullptr, 389, 13502},  // one day on: not due
      {make_date(2026, 12, 26), nullptr, 389, 13502},
      {make_date(2026, 12, 27), ".C0", 396, 13509},  // seven days: due
      {make_date(2027, 1, 2), ".C0", 396, 13509},
      {make_date(2027, 1, 3), ".C1", 39, 13516},  // and on in the new year
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(iso_date(r.day));
    clock_.set(r.day);
    ASSERT_EQ(run({"--run"}), 0) << err_.str();
    EXPECT_EQ(stored(0).last_run_or_month, r.dos_stamp);
    EXPECT_EQ(stored(1).last_run_or_month, r.our_stamp);
    if (r.shown == nullptr) {
      EXPECT_FALSE(dir_.exists("DISP/DOSSIDE.CLR"));
      EXPECT_FALSE(dir_.exists("DISP/OURS.CLR"));
    } else {
      EXPECT_EQ(dir_.read("DISP/DOSSIDE.CLR"), std::string("DOSSIDE") + r.shown);
      EXPECT_EQ(dir_.read("DISP/OURS.CLR"), std::string("OURS") + r.shown);
    }
  }
}

// LATER is not due and gets no line. GONE has no file to delete and XMAS, of kind 2, has no
// source; both are told but neither is a failure, so the status stays 0 and the old XMAS.BBS is
// kept.
TEST_F(Cli, VerboseRunTellsEveryOperation) {
  write_config();
  write_records({rotation("WELCOME", 0), dated(4, "GONE", 12, 25), dated(2, "XMAS", 12, 25),
                 dated(3, "LATER", 12, 26)});
  dir_.write("KDAT/WELCOME.C0", "0123456789");
  dir_.write("KDAT/WELCOME.B0", "");
  dir_.write("DISP/XMAS.BBS", "old");
  EXPECT_EQ(run({"--run", "--verbose"}), 0);
  EXPECT_EQ(out_.str(),
            "#0 WELCOME: copied KDAT\\WELCOME.C0 to DISP\\WELCOME.CLR (10 bytes)\n"
            "#0 WELCOME: copied KDAT\\WELCOME.B0 to DISP\\WELCOME.BBS (0 bytes)\n"
            "#0 WELCOME: wrote record 0 back: next alternative 1, last rotation on day 395 (DOS "
            "stamp)\n"
            "#1 GONE: DISP\\GONE.BBS is already gone\n"
            "#2 XMAS: DISP\\XMAS.BBS stays as it is: KDAT\\XMAS.BBS is not there\n");
  EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "old");
}

// WELCOME.C1 is never created, so the copy fails. The old display file and next_index must
// survive, so that a later run tries the same alternative again.
TEST_F(Cli, FileErrorEndsWithStatusTwoTheLogLineAndTheReason) {
  for (std::uint16_t log_on : {1, 0}) {
    write_config(log_on);
    write_records({rotation("WELCOME", 1)});
    dir_.write("DISP/WELCOME.CLR", "old");
    EXPECT_EQ(run({"--run"}), kExitFileError);
    EXPECT_NE(err_.str().find("kelpday: #0 WELCOME: cannot copy KDAT\\WELCOME.C1 to "
                              "DISP\\WELCOME.CLR: KDAT\\WELCOME.C1: No such file or directory\n"),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "old");
    EXPECT_EQ(stored(0).next_index, 1);
    // The log switch governs the log file only: the line is shown either way.
    EXPECT_NE(err_.str().find("KELPDAY 2.20: File I/O Error\n"), std::string::npos) << log_on;
    if (log_on != 0) {
      EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KELPDAY 2.20: File I/O Error\r\n");
    } else {
      EXPECT_FALSE(dir_.exists("KELPDAY.LOG")) << "log_on 0";
    }
    // With the log off there is no file to remove; remove() then returns false and does not throw.
    std::filesystem::remove(dir_.at("KELPDAY.LOG"));
    // run() leaves the global data file as it is, so it is closed here before the next pass writes
    // KELPDAY.DAT anew.
    data_file.close();
  }
}

TEST_F(Cli, MissingOrShortConfigurationIsAClearError) {
  for (const char* what : {"missing", "short"}) {
    if (std::string(what) == "short") dir_.write("KELPDAY.CFG", std::string(123, 'x'));
    for (const char* action : {"--run", "--dry-run"}) {
      EXPECT_EQ(run({action}), kExitFileError) << what << " " << action;
      EXPECT_NE(err_.str().find(what == std::string("missing")
                                    ? " holds no KELPDAY.CFG: not a schedule's directory"
                                    : "KELPDAY.CFG: shorter than 124 bytes"),
                std::string::npos)
          << err_.str();
      EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
      EXPECT_FALSE(dir_.exists("KELPDAY.DAT"));
    }
  }
}

// The check is made once, before any mode: an import too makes no schedule
// where there is none.
TEST_F(Cli, ImportsOnlyIntoTheDirectoryOfASchedule) {
  dir_.write("in.jsonl", "{\"kind\":\"deleted\"}\n");
  EXPECT_EQ(run({"--import", dir_.at("in.jsonl")}), 2);
  EXPECT_EQ(err_.str(),
            "kelpday: " + dir_.path() +
                " holds no KELPDAY.CFG: not a schedule's directory; nothing was changed\n");
  EXPECT_FALSE(dir_.exists("KELPDAY.DAT"));
  EXPECT_FALSE(dir_.exists(kLockFileName));
}

TEST_F(Cli, MissingDataFileIsARunOverNoRecords) {
  write_config();
  auto before = entries();
  EXPECT_EQ(run({"--run"}), 0);
  EXPECT_EQ(run({"--dry-run"}), 0);
  EXPECT_NE(out_.str().find("No KELPDAY.DAT"), std::string::npos);
  // The run leaves its lock files, the date it ran as and nothing else.
  EXPECT_EQ(dir_.read("KELPDAY.RUN"), "2027-12-25\r\nleft 2027-12-25 0\r\n");
  before.push_back("DISP/.KELPDAY.LCK");
  before.push_back("KDAT/.KELPDAY.LCK");
  before.push_back("KELPDAY.LCK");
  before.push_back("KELPDAY.RUN");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(entries(), before);
}

TEST_F(Cli, UnusableDataFileIsAFileError) {
  write_config();
  // A directory under this name exists, so it does not count as a missing data file, but it cannot
  // be used as a file either.
  dir_.mkdir("KELPDAY.DAT");
  EXPECT_EQ(run({"--run"}), kExitFileError);
  EXPECT_NE(err_.str().find("KELPDAY.DAT: Is a directory"), std::string::npos) << err_.str();
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KELPDAY 2.20: File I/O Error\r\n");
}

TEST_F(Cli, DryRunTellsRecordByRecordAndChangesNothing) {
  write_config();
  ScheduleRecord deleted = rotation("deleted", 0);
  deleted.kind = 0;
  ScheduleRecord monday = rotation("MENU", 2);
  monday.rotation_mode = 2;
  monday.rotation_arg = 1;
  write_records(
      {rotation("WELCOME", 1), deleted, dated(3, "XMAS", 12, 25), monday, dated(4, "OLD", 1, 2)});
  dir_.write("KDAT/WELCOME.C1", "one");
  dir_.write("KDAT/WELCOME.B1", "one");
  dir_.write("KDAT/XMAS.BBS", "twelve bytes");
  const auto before = entries();
  const std::string data_before = dir_.read("KELPDAY.DAT").value();
  EXPECT_EQ(run({"--dry-run"}), 0);
  EXPECT_EQ(out_.str(),
            "Dry run for Saturday 2027-12-25 (day 13872): nothing is changed.\n"
            "#0 WELCOME: rotate every 7 days, last on day 100 (DOS stamp of 2027-03-05), "
            "alternative 1 next: due\n"
            "    copy KDAT\\WELCOME.C1 to DISP\\WELCOME.CLR (3 bytes)\n"
            "    copy KDAT\\WELCOME.B1 to DISP\\WELCOME.BBS (3 bytes)\n"
            "    write record 0 back: next alternative 2, last rotation on day 395 (DOS stamp)\n"
            "#1 deleted: deleted record: passed over\n"
            "#2 XMAS: copy online on 12-25, .BBS only: due\n"
            "    copy KDAT\\XMAS.BBS to DISP\\XMAS.BBS (12 bytes)\n"
            "#3 MENU: rotate on Mondays, alternative 2 next: not due\n"
            "#4 OLD: delete offline on 01-02, .BBS only: not due\n"
            "5 records, 2 due.\n");
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), data_before);
}

TEST_F(Cli, DryRunOnAGivenDateGoesOnPastAFailingRecord) {
  write_config();
  write_records({dated(4, "OLD", 1, 2), dated(3, "NEWYEAR", 1, 2), dated(4, "NEVER", 1, 2)});
  dir_.write("DISP/OLD.BBS", "x");
  // The dry run ends as the run would: `kelpday --dry-run || alert` fires.
  EXPECT_EQ(run({"--dry-run", "--date", "2028-01-02"}), kExitFileError);
  EXPECT_EQ(out_.str(),
            "Dry run for Sunday 2028-01-02 (day 13880): nothing is changed.\n"
            "#0 OLD: delete offline on 01-02, .BBS only: due\n"
            "    delete DISP\\OLD.BBS\n"
            "#1 NEWYEAR: copy online on 01-02, .BBS only: due\n"
            "    cannot copy KDAT\\NEWYEAR.BBS to DISP\\NEWYEAR.BBS: KDAT\\NEWYEAR.BBS: No such "
            "file or directory\n"
            "    this record would fail: the run goes on, and ends with exit status 2\n"
            "#2 NEVER: delete offline on 01-02, .BBS only: due\n"
            "    DISP\\NEVER.BBS is already gone\n"
            "3 records, 3 due; 1 record would fail (exit status 2).\n");
  EXPECT_TRUE(dir_.exists("DISP/OLD.BBS"));
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
}

// A record that was never rotated holds stamp 0: "never", not day 0.
TEST_F(Cli, DryRunSaysNeverForARecordNeverRotated) {
  write_config();
  ScheduleRecord fresh = rotation("FRESH", 0);
  fresh.last_run_or_month = 0;
  write_records({fresh});
  dir_.write("KDAT/FRESH.C0", "zero");
  dir_.write("KDAT/FRESH.B0", "zero");
  EXPECT_EQ(run({"--dry-run"}), 0) << err_.str();
  EXPECT_NE(out_.str().find("#0 FRESH: rotate every 7 days, last never, alternative 0 next: due\n"),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(out_.str().find("day 0"), std::string::npos) << out_.str();
}

TEST_F(Cli, ChangesDirectoryFirst) {
  dir_.mkdir("bbs/kelpday");
  EXPECT_EQ(run({"-C", "bbs", "-C", "kelpday", "--dry-run"}), kExitFileError);
  EXPECT_NE(err_.str().find("KELPDAY.CFG"), std::string::npos);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir_.at("bbs/kelpday")));
  std::filesystem::current_path(dir_.path());
  EXPECT_EQ(run({"-C", "nowhere", "--run"}), kExitFileError);
  EXPECT_EQ(err_.str(), "kelpday: -C 'nowhere': No such file or directory\n");
  // An empty name is no directory: a usage error before anything is done.
  EXPECT_EQ(run({"-C", "", "--run"}), 64);
  EXPECT_EQ(err_.str().rfind("kelpday: option '-C' needs a directory, not ''\n", 0), 0u)
      << err_.str();
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir_.path()));
}

}  // namespace
}  // namespace kelpday
