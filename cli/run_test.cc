// kelpday --run --catch-up and --dry-run --catch-up: the missed days since
// the recorded run, and what is said about them.
#include "cli/run.h"

#include <gtest/gtest.h>

#include "cli/cli_fixture.h"
#include "engine/day_stamp.h"
#include "steps/calendar.h"

namespace kelpday::testing {
namespace {

// A Saturday, two days after XMAS is due and one after EVE: both can be missed days, and neither
// is due today.
const CivilDate kToday = make_date(2027, 12, 25);

// The tests lay out a small schedule, set KELPDAY.RUN to the state an earlier run left, run the
// program as of a fixed day, and check exit status, messages and files.
class CatchUp : public CliBbs {
 protected:
  // A rotation on every run, a move on 23 December, and a copy on 24
  // December whose prepared .BBS file is missing.
  void lay_out() {
    // The records get the numbers 0, 1 and 2 seen in the messages. The closing 1 makes WELCOME and
    // XMAS .BBS only; EVE lacks it and so needs both a .CLR and a .BBS file.
    write_records({rotation("WELCOME", "WELC", 3, 0, 1), dated(2, "XMAS", "XMAS", 12, 23, 1),
                   dated(3, "EVE", "EVE", 12, 24)});
    // Each alternative holds its own name, so the text of WELCOME.BBS tells which one was copied
    // last.
    prepare_alternatives("WELC", 3);
    dir_.write("KDAT/XMAS.BBS", "xmas");
    // The .CLR is copied before the missing .BBS fails the record, which lets the tests see that
    // the finished part stays.
    dir_.write("KDAT/EVE.CLR", "eve");
  }
};

TEST_F(CatchUp, MakesUpTheMissedDaysThenRunsToday) {
  lay_out();
  dir_.write("KELPDAY.RUN", ran_state("2027-12-21"));
  EXPECT_EQ(kelpday({"--run", "--catch-up", "--verbose"}, kToday), 2);
  // 22, 23, 24 December and today: four rotations.
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELC.B0");
  EXPECT_EQ(stored()[0].next_index, 1);
  EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "xmas");
  EXPECT_FALSE(dir_.exists("KDAT/XMAS.BBS"));
  EXPECT_EQ(dir_.read("DISP/EVE.CLR"), "eve");
  EXPECT_EQ(err_.str(),
            "kelpday: 2027-12-24: #2 EVE: cannot copy KDAT\\EVE.BBS to DISP\\EVE.BBS: "
            "KDAT\\EVE.BBS: No such file or directory\n"
            "KELPDAY 2.20: File I/O Error\n"
            "kelpday: 1 of 3 records failed (see KELPDAY.HIS)\n");
  EXPECT_NE(out_.str().find("Catching up 3 missed days: 2027-12-22 to 2027-12-24.\n"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("2027-12-23: #1 XMAS: moved KDAT\\XMAS.BBS to DISP\\XMAS.BBS\n"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("\n#0 WELCOME: copied KDAT\\WELC.B0 to DISP\\WELCOME.BBS"),
            std::string::npos)
      << out_.str();
  // The failing day was carried out: the state holds today.
  EXPECT_EQ(dir_.read("KELPDAY.RUN"), ran_state("2027-12-25"));
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KELPDAY 2.20: File I/O Error\r\n");
  // Run again today: no missed day, one more rotation.
  EXPECT_EQ(kelpday({"--run", "--catch-up"}, kToday), 0);
  EXPECT_EQ(stored()[0].next_index, 2);
}

TEST_F(CatchUp, WithoutAStateFileOrWithAClockSetBackOnlyTodayRuns) {
  lay_out();
  EXPECT_EQ(kelpday({"--run", "--catch-up"}, kToday), 0);
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(stored()[0].next_index, 1);
  EXPECT_EQ(dir_.read("KELPDAY.RUN"), ran_state("2027-12-25"));
  EXPECT_TRUE(dir_.exists("KDAT/XMAS.BBS"));

  dir_.write("KELPDAY.RUN", "2028-01-10\r\n");
  EXPECT_EQ(kelpday({"--run", "--catch-up"}, kToday), 0);
  EXPECT_EQ(err_.str(),
            "kelpday: warning: the last run ran as 2028-01-10, after today (2027-12-25): is the "
            "clock right? Only today's run is made\n");
  EXPECT_EQ(stored()[0].next_index, 2);
  // The records are left as of the later day: stamps of the days up to it
  // stay dated before it.
  EXPECT_EQ(dir_.read("KELPDAY.RUN"),
            "2027-12-25\r\n" + format_left_line(left_records("2028-01-10", stored())) + "\r\n");

  dir_.write("KELPDAY.RUN", "garbage");
  EXPECT_EQ(kelpday({"--run", "--catch-up"}, kToday), 0);
  EXPECT_NE(err_.str().find("KELPDAY.RUN: not a date as YYYY-MM-DD; only today's run is made"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(stored()[0].next_index, 0);
}

TEST_F(CatchUp, WithoutCatchUpTheMissedDaysStayMissed) {
  lay_out();
  dir_.write("KELPDAY.RUN", "2027-12-20\r\n");
  EXPECT_EQ(kelpday({"--run"}, kToday), 0);
  EXPECT_EQ(stored()[0].next_index, 1);
  EXPECT_TRUE(dir_.exists("KDAT/XMAS.BBS"));
  EXPECT_EQ(dir_.read("KELPDAY.RUN"), ran_state("2027-12-25"));
}

// R3 turns every 3 days and MON on Mondays, each among three alternatives;
// the DOS program rotates both on Monday 2027-01-04, after this side's run
// of 2027-01-01 (a Friday). SUN turns on Sundays: the DOS program leaves
// it alone, and the catch-up makes up its Sunday, 2027-01-03.
class SharedCatchUp : public CatchUp {
 protected:
  void lay_out() {
    ScheduleRecord r3 = rotation("R3", "R3", 3, 0);
    r3.rotation_mode = 1;
    r3.rotation_arg = 3;
    ScheduleRecord sunday = rotation("SUN", "SUN", 3, 0);
    sunday.rotation_mode = 2;
    sunday.rotation_arg = 0;
    ScheduleRecord monday = rotation("MON", "MON", 3, 0);
    monday.rotation_mode = 2;
    monday.rotation_arg = 1;
    write_records({r3, sunday, monday});
    for (const char* base : {"R3", "SUN", "MON"}) prepare_alternatives(base, 3);
  }
  // What the DOS Rotate does on Monday: R3 (stamped 40, 2027-01-04 by the
  // DOS formula) and MON turn.
  void dos_rotates_on_monday() {
    std::vector<ScheduleRecord> records = stored();
    dir_.write("DISP/R3.CLR", "R3.C1");
    dir_.write("DISP/R3.BBS", "R3.B1");
    records[0].last_run_or_month = 40;
    records[0].next_index = 2;
    dir_.write("DISP/MON.CLR", "MON.C0");
    dir_.write("DISP/MON.BBS", "MON.B0");
    records[2].next_index = 1;
    write_records(records);
  }
};

TEST_F(SharedCatchUp, WhatTheDosProgramRotatedIsNotMadeAgain) {
  lay_out();
  ASSERT_EQ(kelpday({"--run"}, make_date(2027, 1, 1)), 0) << err_.str();
  ASSERT_EQ(stored()[0].last_run_or_month, 37);
  dos_rotates_on_monday();
  ASSERT_EQ(kelpday({"--run", "--catch-up", "--verbose"}, make_date(2027, 1, 5)), 0);
  EXPECT_EQ(err_.str(),
            "kelpday: warning: 2 records were changed by another program since 2027-01-01: "
            "their missed days are not made up\n");
  // R3 turned on Monday and is not due on Tuesday: alternative 1 stays, the
  // DOS stamp with it. MON turned once, on Monday.
  EXPECT_EQ(dir_.read("DISP/R3.CLR"), "R3.C1");
  EXPECT_EQ(stored()[0].next_index, 2);
  EXPECT_EQ(stored()[0].last_run_or_month, 40);
  EXPECT_EQ(dir_.read("DISP/MON.CLR"), "MON.C0");
  EXPECT_EQ(stored()[2].next_index, 1);
  // The record the DOS program left alone is made up as before.
  EXPECT_EQ(dir_.read("DISP/SUN.CLR"), "SUN.C0");
  EXPECT_EQ(stored()[1].next_index, 1);
  EXPECT_EQ(dir_.read("KELPDAY.RUN"), ran_state("2027-01-05"));
}

TEST_F(SharedCatchUp, WithoutTheDigestsTheCatchUpSaysSoAndMakesUpAsBefore) {
  lay_out();
  ASSERT_EQ(kelpday({"--run"}, make_date(2027, 1, 1)), 0) << err_.str();
  dos_rotates_on_monday();
  // KELPDAY.RUN as the previous release wrote it: the date alone.
  dir_.write("KELPDAY.RUN", "2027-01-01\r\n");
  ASSERT_EQ(kelpday({"--run", "--catch-up"}, make_date(2027, 1, 5)), 0);
  EXPECT_EQ(err_.str(),
            "kelpday: warning: KELPDAY.RUN does not say what KELPDAY.DAT held after the run of "
            "2027-01-01: the missed days of records another program changed since may be made "
            "again\n");
  EXPECT_EQ(stored()[1].next_index, 1);
  // What cannot be told is made again: MON turns a second time for Monday.
  EXPECT_EQ(stored()[2].next_index, 2);
  // R3's stamp of Monday is not taken for a year earlier on the missed
  // days before it: nothing turns it before today, when it is not due.
  EXPECT_EQ(dir_.read("DISP/R3.CLR"), "R3.C1");
  EXPECT_EQ(stored()[0].next_index, 2);
}

TEST_F(CatchUp, OldDaysBeyondAYearAreLeftOut) {
  lay_out();
  dir_.write("KELPDAY.RUN", "2025-01-01\r\n");
  EXPECT_EQ(kelpday({"--run", "--catch-up"}, kToday), 2);
  // From 2025-01-02 to 2027-12-24 there are 364 + 365 + 358 = 1087 missed days. The newest 366
  // begin on 2026-12-24, and 1087 - 366 = 721 are left out.
  EXPECT_NE(err_.str().find("kelpday: warning: 721 missed days before 2026-12-24 are not made up "
                            "(at most 366)\n"),
            std::string::npos)
      << err_.str();
  // 366 days and today: 367 rotations of three alternatives.
  EXPECT_EQ(stored()[0].next_index, 367 % 3);
  // 23 December falls into the window once, in 2027: the window begins one day after that of 2026,
  // so the single prepared file is enough.
  EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "xmas");
}

TEST_F(CatchUp, APlainRunFinishesACatchUpCutShortFirst) {
  lay_out();
  // Cut after the copies of 23 and 24 December: the display files are two
  // alternatives ahead of the record, the prepared file of the move is
  // still there.
  dir_.write("KELPDAY.RUN", "2027-12-22\r\ncatch-up through 2027-12-24\r\n");
  dir_.write("DISP/WELCOME.BBS", "WELC.B1");
  dir_.write("DISP/XMAS.BBS", "xmas");
  EXPECT_EQ(kelpday({"--dry-run", "--catch-up"}, kToday), 2);  // EVE would fail
  EXPECT_EQ(err_.str(),
            "kelpday: warning: a catch-up through 2027-12-24 was cut short; a run finishes it "
            "before its own\n");
  EXPECT_EQ(kelpday({"--run"}, kToday), 2);
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELC.B2");
  EXPECT_EQ(stored()[0].next_index, 0);
  EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "xmas");
  EXPECT_FALSE(dir_.exists("KDAT/XMAS.BBS"));
  EXPECT_EQ(dir_.read("DISP/EVE.CLR"), "eve");
  EXPECT_EQ(dir_.read("KELPDAY.RUN"), ran_state("2027-12-25"));
  EXPECT_EQ(err_.str(),
            "kelpday: 2027-12-24: #2 EVE: cannot copy KDAT\\EVE.BBS to DISP\\EVE.BBS: "
            "KDAT\\EVE.BBS: No such file or directory\n"
            "KELPDAY 2.20: File I/O Error\n"
            "kelpday: 1 of 3 records failed (see KELPDAY.HIS)\n");
}

TEST_F(CatchUp, DaysMadeOneByOneAreToldOnce) {
  // One directory for both: a copy of NEWS on 23 December that a rotation
  // of NEWS overwrites later cannot be made at once, so the days go one by
  // one; a copy with a missing prepared file fails on 24 December.
  ConfigRecord c;
  set_path_text(c.display_path, "DISP\\");
  set_path_text(c.data_path, "DISP\\");
  c.log_on = 1;
  const auto bytes = encode_config(c);
  dir_.write(kConfigFileName, std::string(bytes.begin(), bytes.end()));
  write_records({dated(3, "WELCOME", "NEWS", 12, 23, 1), rotation("NEWS", "ALT", 3, 0, 1),
                 dated(3, "EVE", "EVE", 12, 24, 1)});
  dir_.write("DISP/NEWS.BBS", "news at start");
  for (const char* alt : {"ALT.B0", "ALT.B1", "ALT.B2"})
    dir_.write(std::string("DISP/") + alt, alt);
  dir_.write("KELPDAY.RUN", ran_state("2027-12-22"));
  EXPECT_EQ(kelpday({"--run", "--catch-up", "--verbose"}, kToday), 2);
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "news at start");
  EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "ALT.B2");
  EXPECT_EQ(err_.str(),
            "kelpday: 2027-12-24: #2 EVE: cannot copy DISP\\EVE.BBS to DISP\\EVE.BBS: "
            "DISP\\EVE.BBS: No such file or directory\n"
            "KELPDAY 2.20: File I/O Error\n"
            "kelpday: 1 of 3 records failed (see KELPDAY.HIS)\n");
  const std::string told = out_.str();
  const std::string copied = "2027-12-23: #0 WELCOME: copied DISP\\NEWS.BBS to DISP\\WELCOME.BBS";
  ASSERT_NE(told.find(copied), std::string::npos) << told;
  EXPECT_EQ(told.find(copied), told.rfind(copied)) << told;
  EXPECT_EQ(dir_.read("KELPDAY.RUN"), ran_state("2027-12-25"));
}

TEST_F(CatchUp, AStateFileThatCannotBeWrittenIsToldByTheDryRunToo) {
  struct Case {
    const char* what;
    void (*make)(ScratchDir& dir);
    const char* problem;
  } cases[] = {
      {"a directory", [](ScratchDir& dir) { dir.mkdir("KELPDAY.RUN"); },
       "KELPDAY.RUN: Is a directory"},
      {"an ambiguous name",
       [](ScratchDir& dir) {
         dir.write("kelpday.run", "2027-12-20\r\n");
         dir.write("Kelpday.Run", "2027-12-21\r\n");
       },
       "is ambiguous"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out();
    c.make(dir_);
    EXPECT_EQ(kelpday({"--dry-run", "--catch-up"}, kToday), 0);
    EXPECT_NE(err_.str().find(c.problem), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("; only today's run is made\n"), std::string::npos) << err_.str();
    EXPECT_EQ(kelpday({"--run", "--catch-up"}, kToday), 2);
    EXPECT_NE(err_.str().find(c.problem), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find("kelpday: cannot record the run: "), std::string::npos) << err_.str();
    std::filesystem::remove_all(dir_.at("KELPDAY.RUN"));
    std::filesystem::remove_all(dir_.at("kelpday.run"));
    std::filesystem::remove_all(dir_.at("Kelpday.Run"));
  }
}

TEST_F(CatchUp, DryRunTellsTheWholeCatchUpAndChangesNothing) {
  lay_out();
  dir_.write("KELPDAY.RUN", "2027-12-22\r\n");
  const auto before = tree();
  // A record of a missed day would fail: so does the dry run, as the run would.
  EXPECT_EQ(kelpday({"--dry-run", "--catch-up"}, kToday), 2);
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(out_.str(),
            "Dry run for Saturday 2027-12-25 (day 13872): nothing is changed.\n"
            "Catching up 2 missed days: 2027-12-23 to 2027-12-24.\n"
            "Missed day Thursday 2027-12-23 (day 13870):\n"
            "#0 WELCOME: rotate on every run, alternative 0 next, .BBS only: due\n"
            "    copy KDAT\\WELC.B0 to DISP\\WELCOME.BBS (7 bytes)\n"
            "    write record 0 back: next alternative 1\n"
            "#1 XMAS: move online on 12-23, .BBS only: due\n"
            "    move KDAT\\XMAS.BBS to DISP\\XMAS.BBS\n"
            "Missed day Friday 2027-12-24 (day 13871):\n"
            "#0 WELCOME: rotate on every run, alternative 1 next, .BBS only: due\n"
            "    copy KDAT\\WELC.B1 to DISP\\WELCOME.BBS (7 bytes)\n"
            "    write record 0 back: next alternative 2\n"
            "#2 EVE: copy online on 12-24: due\n"
            "    copy KDAT\\EVE.CLR to DISP\\EVE.CLR (3 bytes)\n"
            "    cannot copy KDAT\\EVE.BBS to DISP\\EVE.BBS: KDAT\\EVE.BBS: No such file or "
            "directory\n"
            "    this record would fail: the run goes on, and ends with exit status 2\n"
            "Today, Saturday 2027-12-25 (day 13872):\n"
            "#0 WELCOME: rotate on every run, alternative 2 next, .BBS only: due\n"
            "    copy KDAT\\WELC.B2 to DISP\\WELCOME.BBS (7 bytes)\n"
            "    write record 0 back: next alternative 0\n"
            "#1 XMAS: move online on 12-23, .BBS only: not due\n"
            "#2 EVE: copy online on 12-24: not due\n"
            "3 records, 1 due; 1 record would fail (exit status 2).\n");
}

// A blank field of the first start was stored as "\", the root: a run there
// would replace and delete files in "/". Neither the run nor the dry run
// touches a file, and both say which field of KELPDAY.CFG it is.
TEST_F(CatchUp, RootDirectoryInTheConfigurationIsRefused) {
  // The third path does not look like the root but leads there through "..", so comparing the text
  // with "/" would not be enough.
  const struct {
    const char* display;
    const char* data;
    const char* said;
  } cases[] = {
      {"\\", "KDAT\\", "KELPDAY.CFG: Spitfire Display Path \"\\\" is the root directory"},
      {"DISP\\", "/", "KELPDAY.CFG: KELPDAY Data Path \"/\" is the root directory"},
      {"DISP\\", "/tmp/..\\", "KELPDAY.CFG: KELPDAY Data Path \"/tmp/..\\\" is the root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    lay_out();
    // Replaces the configuration that lay_out() works with; the records and prepared files stay,
    // so there would be work to do if the run were not refused.
    ConfigRecord cfg;
    set_path_text(cfg.display_path, c.display);
    set_path_text(cfg.data_path, c.data);
    cfg.log_on = 1;
    const auto bytes = encode_config(cfg);
    dir_.write(kConfigFileName, std::string(bytes.begin(), bytes.end()));
    const auto before = dir_.read(kDataFileName);
    for (const char* mode : {"--run", "--dry-run"}) {
      EXPECT_EQ(kelpday({mode}, kToday), 2) << mode;
      EXPECT_NE(err_.str().find(c.said), std::string::npos) << mode << ": " << err_.str();
      // The refusal comes before the first line of output, even the heading of the dry run.
      EXPECT_EQ(out_.str(), "") << mode;
    }
    EXPECT_EQ(dir_.read(kDataFileName), before);
    EXPECT_FALSE(dir_.exists("DISP/WELCOME.BBS"));
    EXPECT_TRUE(dir_.exists("KDAT/XMAS.BBS"));
    // No run is recorded either, so the refused day does not pass for one that was made.
    EXPECT_FALSE(dir_.exists("KELPDAY.RUN"));
  }
}

TEST_F(CatchUp, LogThatCannotBeWrittenIsSaidOnStandardError) {
  lay_out();
  // Opening a directory for writing fails for every user, even root, whom file permissions would
  // not stop.
  dir_.mkdir("KELPDAY.LOG");  // as a root-owned log is to the BBS user
  // Run as of the 24th, when EVE is due: its failure is what gives the log a line to write.
  EXPECT_EQ(kelpday({"--run"}, make_date(2027, 12, 24)), 2);  // EVE fails
  EXPECT_NE(err_.str().find("kelpday: cannot write the log: KELPDAY.LOG: Is a directory\n"),
            std::string::npos)
      << err_.str();
  // The error itself must still reach standard error when the log cannot take it.
  EXPECT_NE(err_.str().find("KELPDAY 2.20: File I/O Error\n"), std::string::npos) << err_.str();
}

// An every-day rotation made up on each missed day: --verbose tells the
// stamp each day wrote back, that day's own, in both forms.
TEST_F(CatchUp, VerboseTellsEachDaysOwnStamp) {
  struct Case {
    const char* form;
    std::uint16_t last;   // the stamp of 2027-12-21
    std::uint16_t first;  // the stamp of 2027-12-22
    const char* dos;      // what the report adds to a DOS stamp
  };
  const Case cases[] = {
      {"day count", static_cast<std::uint16_t>(day_stamp(make_date(2027, 12, 21))),
       static_cast<std::uint16_t>(day_stamp(make_date(2027, 12, 22))), ""},
      {"DOS", dos_day_stamp(make_date(2027, 12, 21)), dos_day_stamp(make_date(2027, 12, 22)),
       " (DOS stamp)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // One alternative: the same plan every day, but for its stamp.
    ScheduleRecord daily = rotation("WELCOME", "WELC", 1, 0, 1);
    daily.rotation_mode = 1;
    daily.rotation_arg = 1;
    daily.last_run_or_month = c.last;
    write_records({daily});
    prepare_alternatives("WELC", 1);
    dir_.write("KELPDAY.RUN", "2027-12-21\r\n");
    ASSERT_EQ(kelpday({"--run", "--catch-up", "--verbose"}, kToday), 0) << err_.str();
    for (int d = 0; d < 4; ++d) {
      const std::string day = d < 3 ? "2027-12-2" + std::to_string(2 + d) + ": " : "";
      const std::string line = day + "#0 WELCOME: wrote record 0 back: next alternative 0" +
                               ", last rotation on day " + std::to_string(c.first + d) + c.dos +
                               "\n";
      EXPECT_NE(out_.str().find(line), std::string::npos) << line << out_.str();
    }
    EXPECT_EQ(stored()[0].last_run_or_month, c.first + 3);
  }
}

}  // namespace
}  // namespace kelpday::testing
