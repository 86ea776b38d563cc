#include "manager/file_commands.h"

#include <gtest/gtest.h>

#include "common/error.h"
#include "common/history_writer.h"
#include "common/left_records_testing.h"
#include "common/record.h"
#include "kit/state.h"
#include "kit/window.h"
#include "manager/manager_fixture.h"
#include "manager/startup.h"
#include "platform/directory_lock.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

using testing::ErrorExitTrap;
using testing::make_record;

class FileCommandsTest : public testing::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // The log as the manager sets it up, without its screen.
    error_init("KELPDAY 2.20", kLogFileName, nullptr, nullptr, 1, 3, kKelpdayMessages);
  }
  // A due rotation (every run) whose prepared files are missing from their
  // directory, unless the test puts them there.
  void write_failing_rotation() {
    write_config("DISP\\", "DATA\\", 1);
    dir_.mkdir("DISP");
    dir_.mkdir("DATA");
    ASSERT_TRUE(config_read().ok());
    ScheduleRecord r = make_record(1, "WELCOME", "WELCOME");
    r.rotation_mode = 3;
    r.file_count = 2;
    write_data({r});
  }
  FixedClock clock_{make_date(2027, 1, 4)};
};

// A rotation on every run of two alternatives.
ScheduleRecord every_run(const char* display, const char* source) {
  // Two files make the alternatives 0 and 1. A new record starts at 0, so one successful run puts
  // .C0 and .B0 in place and leaves next_index at 1.
  ScheduleRecord r = make_record(1, display, source);
  r.rotation_mode = 3;
  r.file_count = 2;
  return r;
}

// One failing record gives two history entries: the failure itself, with its record number counted
// from 0, and then the total of the run.
TEST_F(FileCommandsTest, RotateIsInTheHistory) {
  write_failing_rotation();
  const RotateOutcome outcome = rotate_schedule(clock_);
  EXPECT_TRUE(outcome.ran);
  std::vector<HistoryEntry> e;
  read_history({}, {}, [&](const HistoryEntry& entry) { e.push_back(entry); });
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].program, "manager");
  EXPECT_EQ(e[0].day, "2027-01-04");
  EXPECT_EQ(e[0].record, 0u);
  EXPECT_EQ(e[0].action, "rotate");
  EXPECT_EQ(e[0].result, "failed");
  EXPECT_EQ(e[0].reason, "DATA\\WELCOME.C0: No such file or directory");
  EXPECT_EQ(e[1].type, HistoryType::total);
  EXPECT_EQ(e[1].failed, 1u);
}

TEST_F(FileCommandsTest, RotateRunsUnderItsWindowAndGoesOnPastAFailure) {
  write_config("DISP\\", "DATA\\", 1);
  ASSERT_TRUE(config_read().ok());
  dir_.mkdir("DISP");
  dir_.mkdir("DATA");
  for (const char* name : {"NEWS.C0", "NEWS.B0", "MENU.C0", "MENU.B0"}) {
    dir_.write(std::string("DATA/") + name, name);
  }
  // The first record's prepared files are missing: the two after it run.
  write_data({every_run("WELCOME", "WELCOME"), every_run("NEWS", "NEWS"),
              make_record(0, "deleted", "X"), every_run("MENU", "MENU")});
  testing::RecordingDisplay display;
  kit::kit_state().display = &display;
  keys_.then([&] {
    const kit::Window* w = kit::window_info();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(screen_row(w->top).find("[ Rotate ]"), std::string::npos) << screen_text();
    EXPECT_TRUE(shows("2 records carried out, 1 failed:")) << screen_text();
    EXPECT_TRUE(shows("000 WELCOME  DATA\\WELCOME.C0: No such file or directory")) << screen_text();
    EXPECT_EQ(kit::window_count(), 1);  // the Working box is gone
  });
  keys_.add(kit::kKeyEsc);
  rotate_command(clock_);
  kit::kit_state().display = nullptr;
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::window_count(), 0);
  // The box was up while the run worked.
  bool working = false;
  for (const kit::Screen& sc : display.screens) {
    working = working || sc.text(10).substr(28, 22) == " Working, Please Wait.";
  }
  EXPECT_TRUE(working);
  EXPECT_EQ(dir_.read("DISP/NEWS.CLR"), "NEWS.C0");
  EXPECT_EQ(dir_.read("DISP/MENU.BBS"), "MENU.B0");
  EXPECT_EQ(stored(1).next_index, 1);
  EXPECT_EQ(stored(3).next_index, 1);
  EXPECT_EQ(stored(0).next_index, 0);
  EXPECT_EQ(log_text(), "KELPDAY 2.20: File I/O Error\r\n");
  EXPECT_TRUE(dir_.exists("KELPDAY.RUN"));
}

TEST_F(FileCommandsTest, RotateSaysWhatItDid) {
  dir_.mkdir("DISP");
  dir_.mkdir("DATA");
  dir_.write("DATA/NEWS.C0", "n");
  dir_.write("DATA/NEWS.B0", "n");
  ScheduleRecord summer_move = make_record(2, "SUMMER", "SUMMER");  // on 1 June
  summer_move.last_run_or_month = 6;
  summer_move.day = 1;
  struct Case {
    const char* what;
    std::vector<ScheduleRecord> records;
    const char* said;
  } cases[] = {
      {"no records", {}, "Nothing was due: no record carried out"},
      {"nothing due", {summer_move}, "Nothing was due: no record carried out"},
      {"one", {every_run("NEWS", "NEWS")}, "1 record carried out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_config("DISP\\", "DATA\\", 1);
    ASSERT_TRUE(config_read().ok());
    write_data(c.records);
    const kit::Screen::Cells before = kit::kit_state().screen.cells();
    keys_.then([&] { EXPECT_TRUE(shows(c.said)) << screen_text(); });
    keys_.add(kit::kKeyEnter);
    rotate_command(clock_);
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(kit::kit_state().screen.cells(), before);
    EXPECT_EQ(log_text(), "");
  }
}

TEST_F(FileCommandsTest, RotateOutcomeLines) {
  RotateOutcome o;
  o.ran = true;
  o.summary.due = 3;
  o.summary.carried_out = 1;
  o.summary.failures = {{12, "NEWS", "DATA\\NEWS.C1", "Permission denied"},
                        {1234, "A/B", "", "display name 'A/B' cannot name a file"}};
  o.not_recorded = "KELPDAY.RUN: No space left on device";
  o.log_failure = "KELPDAY.LOG: Permission denied";
  o.caught_up_failures = {
      {make_date(2027, 1, 2), {3, "EVE", "DATA\\EVE.BBS", "Permission denied"}}};
  o.warnings = {"record 4 changed since a catch-up was cut short: it is left as it is"};
  EXPECT_EQ(rotate_outcome_lines(o),
            (std::vector<std::string>{
                "1 record carried out, 2 failed:", "012 NEWS  DATA\\NEWS.C1: Permission denied",
                "1234 A/B  display name 'A/B' cannot name a file", "Failed on the days made up:",
                "2027-01-02: 003 EVE  DATA\\EVE.BBS: Permission denied",
                "Warning: record 4 changed since a catch-up was cut short: "
                "it is left as it is",
                "The date of the run was not kept: KELPDAY.RUN: No space left on device",
                "Not logged: KELPDAY.LOG: Permission denied"}));
}

// A KELPDAY.DAT that cannot take the rotated records back leaves the
// schedule unusable: that still ends the manager.
TEST_F(FileCommandsTest, RotateEndsTheManagerWhenTheRecordsCannotBeWrittenBack) {
  write_config("DISP\\", "DATA\\", 1);
  ASSERT_TRUE(config_read().ok());
  dir_.mkdir("DISP");
  dir_.mkdir("DATA");
  dir_.write("DATA/NEWS.C0", "n");
  dir_.write("DATA/NEWS.B0", "n");
  write_data({every_run("NEWS", "NEWS")}, {}, "rb");  // every write fails
  const int code = ErrorExitTrap::exit_code_of([&] { rotate_command(clock_); });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(log_text(), "KELPDAY 2.20: File I/O Error\r\n");
}

TEST_F(FileCommandsTest, RotateRefusesTheRootDirectory) {
  const struct {
    const char* display;
    const char* data;
    const char* said;
  } cases[] = {
      {"\\", "DATA\\", "KELPDAY.CFG: Spitfire Display Path is the root directory"},
      {"DISP\\", "/", "KELPDAY.CFG: KELPDAY Data Path is the root directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    write_config(c.display, c.data, 1);
    ASSERT_TRUE(config_read().ok());
    write_data({every_run("NEWS", "NEWS")});
    const std::string before = data_bytes();
    keys_.then([&] { EXPECT_TRUE(shows(c.said)) << screen_text(); });
    keys_.add(kit::kKeyEnter);
    rotate_command(clock_);
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(data_bytes(), before);
    EXPECT_FALSE(dir_.exists("KELPDAY.RUN"));
    EXPECT_EQ(kit::window_count(), 0);
  }
}

// Another schedule's run that holds the display directory: Rotate says so
// and changes nothing; once it is free, Rotate runs.
TEST_F(FileCommandsTest, RotateWaitsForADisplayDirectoryAnotherScheduleHolds) {
  dir_.mkdir("DISP");
  dir_.mkdir("DATA");
  // The two alternatives differ in content, so the display file tells which one was put in place.
  dir_.write("DATA/WELCOME.B0", "first");
  dir_.write("DATA/WELCOME.B1", "second");
  dir_.write("DATA/WELCOME.C0", "first");
  dir_.write("DATA/WELCOME.C1", "second");
  write_failing_rotation();
  const std::string before = data_bytes();
  DirectoryLocks other;
  // The lock is taken as "disp" and still blocks a run configured with DISP\, so letter case and
  // the closing separator make no difference to it. A wait of zero is enough because nobody else
  // holds it yet.
  ASSERT_EQ(other.acquire({"disp"}, std::chrono::milliseconds(0)), DirectoryLocks::Status::held);
  expect_popup("Busy: another schedule is changing DISP\\");
  rotate_command(clock_);
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::window_count(), 0);
  EXPECT_EQ(data_bytes(), before);
  EXPECT_FALSE(dir_.exists("DISP/WELCOME.BBS"));

  other.release();
  keys_.add(kit::kKeyEsc);  // the outcome window
  rotate_command(clock_);
  EXPECT_TRUE(keys_.done());
  // The refused run did not move next_index, so the first alternative is still the one to go in.
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "first");
  EXPECT_NE(data_bytes(), before);
}

TEST_F(FileCommandsTest, RotateFinishesACatchUpCutShortFirst) {
  write_config("DISP\\", "DATA\\", 1);
  ASSERT_TRUE(config_read().ok());
  ScheduleRecord r = make_record(1, "WELCOME", "WELC");
  r.rotation_mode = 3;
  r.file_count = 3;
  write_data({r});
  dir_.mkdir("DISP");
  dir_.mkdir("DATA");
  for (const char* alt : {"C0", "B0", "C1", "B1", "C2", "B2"}) {
    dir_.write(std::string("DATA/WELC.") + alt, alt);
  }
  // Cut after the copies of 2 and 3 January: the display files are two
  // alternatives ahead of the record.
  dir_.write("KELPDAY.RUN", "2027-01-01\r\ncatch-up through 2027-01-03\r\n");
  dir_.write("DISP/WELCOME.CLR", "C1");
  dir_.write("DISP/WELCOME.BBS", "B1");
  keys_.add(kit::kKeyEsc);  // the outcome window
  rotate_command(clock_);
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "C2");
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "B2");
  EXPECT_EQ(data_bytes().at(32), '\0');  // next_index: 0 after three rotations
  EXPECT_EQ(dir_.read("KELPDAY.RUN"), testing::ran_state("2027-01-04", data_bytes()));
}

TEST_F(FileCommandsTest, PackRunsTheProgramAndReopensTheDataFile) {
  write_data({make_record(1, "A", "A"), make_record(0, "deleted", "B")});
  testing::RecordingDisplay display;
  kit::kit_state().display = &display;
  // This window gives the save and restore something to preserve. It covers row 7, column 10,
  // which is looked at again in the cleared screen below.
  ASSERT_NE(kit::window_open(5, 5, 10, 40, 0, 0x1f, 0x1f), 0);
  kit::window_puts("under the packer");
  const kit::Screen::Cells before = kit::kit_state().screen.cells();
  // A stand-in packer: keeps the first record only. The word comes after
  // the screen is back.
  keys_.then([&] {
    EXPECT_TRUE(shows("Packed: 1 deleted record removed")) << screen_text();
    EXPECT_TRUE(shows("under the packer"));
  });
  keys_.add(kit::kKeyEnter);
  // A record takes 34 bytes, so head keeps exactly the first of the two. The mv puts a new file
  // under the old name; a handle kept open across it would still read the old file and count two
  // records.
  pack_command({"/bin/sh", "-c", "head -c 34 KELPDAY.DAT > T && mv T KELPDAY.DAT"});
  kit::kit_state().display = nullptr;
  EXPECT_EQ(kit::kit_state().screen.cells(), before);
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes().size(), kRecordSize);
  // The handle is the new file's.
  ASSERT_TRUE(data_file.is_open());
  EXPECT_EQ(record_count(), 1u);
  EXPECT_EQ(record_read(0), 0);
  EXPECT_EQ(name_text(current_record.display_name), "A");
  // The terminal saw the cleared screen before the packer ran.
  ASSERT_FALSE(display.screens.empty());
  const kit::Screen& cleared = display.screens.front();
  EXPECT_EQ(cleared.text(7), std::string(80, ' '));
  EXPECT_EQ(cleared.attr(7, 10), 0x00);
  EXPECT_EQ(cleared.cursor().row, 0);
  EXPECT_EQ(cleared.cursor().col, 0);
}

TEST(PackDoneText, CountsTheRecordsRemoved) {
  EXPECT_EQ(pack_done_text(12, 9), "Packed: 3 deleted records removed");
  EXPECT_EQ(pack_done_text(2, 1), "Packed: 1 deleted record removed");
  EXPECT_EQ(pack_done_text(4, 4), "Packed: no deleted records to remove");
  EXPECT_EQ(pack_done_text(0, 0), "Packed: no deleted records to remove");
  // The counts are unsigned, and 1 - 3 would wrap to a huge number, so the two must be compared
  // before they are subtracted.
  EXPECT_EQ(pack_done_text(1, 3), "Packed: no deleted records to remove");  // added meanwhile
}

// Statuses 75, 127 and 255 have texts of their own, while 3 shows the general text with the number
// in it. The shell itself gives 127 for a command it cannot find.
TEST_F(FileCommandsTest, APackerThatFailsIsSaidSo) {
  struct Case {
    int status;
    const char* text;
  } cases[] = {
      {3, "KDYPACK failed (exit status 3), see the log"},
      {75, "Schedule busy: KDYPACK packed nothing, try again"},
      {127, "KDYPACK could not be run (not installed?)"},
      {255, "KDYPACK could not replace KELPDAY.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    write_data({make_record(1, "A", "A")});
    keys_.then([&] { EXPECT_TRUE(shows(c.text)) << screen_text(); });
    keys_.add(kit::kKeyEnter);
    pack_command({"/bin/sh", "-c", "exit " + std::to_string(c.status)});
    EXPECT_TRUE(keys_.done());
    // The data file is reopened after a failed pack too, so the manager can go on working with the
    // records.
    EXPECT_TRUE(data_file.is_open());
    EXPECT_EQ(kit::window_count(), 0);
  }
}

TEST_F(FileCommandsTest, PackThatCannotStartSaysSo) {
  write_data({make_record(1, "A", "A")});
  const std::string bytes = data_bytes();
  keys_.then([&] { EXPECT_TRUE(shows("Unable to Shell to DOS")); });
  keys_.add(kit::kKeyEnter);
  // Here the first program itself is missing, so nothing starts. That differs from status 127,
  // where the shell runs and reports that the packer is absent.
  pack_command({dir_.at("no-such-shell")});
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), bytes);
  EXPECT_TRUE(data_file.is_open());
  EXPECT_EQ(kit::window_count(), 0);
}

// Both cases use the same command, which deletes the data file. In the first it runs and the
// reopening fails, giving code 2. In the second the screen cannot be saved, so code 1 comes before
// the data file is closed or the command started.
TEST_F(FileCommandsTest, PackFailures) {
  struct Case {
    const char* what;
    std::vector<std::string> command;
    bool fail_save;
    int code;
    bool data_open_after;
  } cases[] = {
      {"data file gone after the packer", {"/bin/sh", "-c", "rm KELPDAY.DAT"}, false, 2, false},
      {"no memory to save the screen", {"/bin/sh", "-c", "rm KELPDAY.DAT"}, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_data({make_record(1, "A", "A")});
    kit::kit_state().fail_screen_save = c.fail_save;
    EXPECT_EQ(ErrorExitTrap::exit_code_of([&] { pack_command(c.command); }), c.code);
    EXPECT_EQ(data_file.is_open(), c.data_open_after);
    kit::kit_state().fail_screen_save = false;
  }
  // Nothing ran when the screen could not be saved.
  EXPECT_TRUE(dir_.exists(kDataFileName));
}

TEST_F(FileCommandsTest, PackerIsStartedThroughTheShellWithItsPathAsAnArgument) {
  const std::vector<std::string> command = packer_command();
  ASSERT_EQ(command.size(), 4u);
  EXPECT_EQ(command[0], "/bin/sh");
  EXPECT_EQ(command[1], "-c");
  // With -c, the shell takes the argument after the script as $0. The quotes keep a path with
  // blanks in one piece, and exec replaces the shell, so the exit status is the packer's own.
  EXPECT_EQ(command[2], "exec \"$0\"");
  EXPECT_NE(command[3].find("kdypack"), std::string::npos);
  EXPECT_EQ(command[3].substr(command[3].size() - 7), "kdypack");
}

TEST_F(FileCommandsTest, ViewLogWithoutALog) {
  // No log is no error: nothing has been logged yet. A log that is there
  // but cannot be read is one.
  const struct {
    bool directory;
    const char* said;
  } cases[] = {{false, "No log yet"}, {true, "Error opening KELPDAY.LOG"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    // A directory under the log's name exists but cannot be read as a file. It stays in place
    // afterwards, so the case without a log has to come first.
    if (c.directory) dir_.mkdir("KELPDAY.LOG");
    keys_.then([&] {
      EXPECT_TRUE(shows(c.said)) << screen_text();
      EXPECT_EQ(shows("[ Error ]"), c.directory);
    });
    keys_.add(kit::kKeyEnter);
    view_log_command();
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(kit::window_count(), 0);
  }
}

TEST_F(FileCommandsTest, ViewLogShowsTheLog) {
  dir_.write("KELPDAY.LOG", "KELPDAY 2.20: File I/O Error\r\nKDYPACK: File I/O Error\r\n");
  keys_.then([&] {
    // The title is 20 characters long and centred in 80 columns, so it starts at column 30. The
    // log's lines begin on the row below it, at column 1, inside the border.
    EXPECT_EQ(screen_row(2).substr(30, 20), "[ KELPDAY Log File ]");
    EXPECT_EQ(screen_row(3).substr(1, 28), "KELPDAY 2.20: File I/O Error");
    EXPECT_EQ(screen_row(4).substr(1, 23), "KDYPACK: File I/O Error");
  });
  keys_.add(kit::kKeyEsc);
  view_log_command();
  EXPECT_TRUE(keys_.done());
}

}  // namespace
}  // namespace kelpday
