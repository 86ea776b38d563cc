#include "manager/file_commands.h"

#include <gtest/gtest.h>

#include "common/history.h"
#include "common/record.h"
#include "kit/state.h"
#include "kit/window.h"
#include "manager/manager_fixture.h"
#include "manager/startup.h"
#include "platform/directory_lock.h"

namespace kelpday {
namespace {

using testing::ErrorExitTrap;
using testing::make_record;

class FileCommandsTest : public testing::ManagerTest {
 protected:
  // A due rotation (every run) whose prepared files are missing: the run
  // ends with error 2 while the Rotate window is up.
  void write_failing_rotation() {
    write_config("DISP\\", "DATA\\", 1);
    ASSERT_EQ(config_read(), 0);
    ScheduleRecord r = make_record(1, "WELCOME", "WELCOME");
    r.rotation_mode = 3;
    r.file_count = 2;
    write_data({r});
  }
  FixedClock clock_{make_date(2027, 1, 4)};
};

TEST_F(FileCommandsTest, RotateRunsUnderItsWindow) {
  write_failing_rotation();
  const int code = ErrorExitTrap::exit_code_of([&] { rotate_command(clock_); });
  EXPECT_EQ(code, 2);
  const kit::Window* w = kit::window_info();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(9, 27, 11, 51));
  EXPECT_EQ(w->border, 2);
  EXPECT_EQ(w->border_attr, 0x74);
  EXPECT_EQ(w->attr, 0x71);
  EXPECT_TRUE(w->shadow);
  EXPECT_EQ(screen_row(10).substr(28, 22), " Working, Please Wait.");
  EXPECT_EQ(attr(10, 29), 0x71);
}

TEST_F(FileCommandsTest, RotateIsInTheHistory) {
  write_failing_rotation();
  EXPECT_EQ(ErrorExitTrap::exit_code_of([&] { rotate_command(clock_); }), 2);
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

TEST_F(FileCommandsTest, RotateClosesItsWindowAfterTheRun) {
  write_config("DISP\\", "DATA\\", 1);
  ASSERT_EQ(config_read(), 0);
  write_data({});
  const kit::Screen::Cells before = kit::kit_state().screen.cells();
  rotate_command(clock_);
  EXPECT_EQ(kit::window_count(), 0);
  EXPECT_EQ(kit::kit_state().screen.cells(), before);
}

// Another schedule's run that holds the display directory: Rotate says so
// and changes nothing; once it is free, Rotate runs.
TEST_F(FileCommandsTest, RotateWaitsForADisplayDirectoryAnotherScheduleHolds) {
  dir_.mkdir("DISP");
  dir_.mkdir("DATA");
  dir_.write("DATA/WELCOME.B0", "first");
  dir_.write("DATA/WELCOME.B1", "second");
  dir_.write("DATA/WELCOME.C0", "first");
  dir_.write("DATA/WELCOME.C1", "second");
  write_failing_rotation();
  const std::string before = data_bytes();
  DirectoryLocks other;
  ASSERT_EQ(other.acquire({"disp"}, std::chrono::milliseconds(0)), DirectoryLocks::Status::held);
  expect_popup("Busy: another schedule is changing DISP\\");
  rotate_command(clock_);
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::window_count(), 0);
  EXPECT_EQ(data_bytes(), before);
  EXPECT_FALSE(dir_.exists("DISP/WELCOME.BBS"));

  other.release();
  rotate_command(clock_);
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "first");
  EXPECT_NE(data_bytes(), before);
}

TEST_F(FileCommandsTest, PackRunsTheProgramAndReopensTheDataFile) {
  write_data({make_record(1, "A", "A"), make_record(0, "deleted", "B")});
  testing::RecordingDisplay display;
  kit::kit_state().display = &display;
  ASSERT_NE(kit::window_open(5, 5, 10, 40, 0, 0x1f, 0x1f), 0);
  kit::window_puts("under the packer");
  const kit::Screen::Cells before = kit::kit_state().screen.cells();
  // A stand-in packer: keeps the first record only.
  pack_command({"/bin/sh", "-c", "head -c 34 KELPDAY.DAT > T && mv T KELPDAY.DAT"});
  kit::kit_state().display = nullptr;
  EXPECT_EQ(kit::kit_state().screen.cells(), before);
  EXPECT_TRUE(keys_.done());  // no popup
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
    EXPECT_TRUE(data_file.is_open());
    EXPECT_EQ(kit::window_count(), 0);
  }
}

TEST_F(FileCommandsTest, PackThatCannotStartSaysSo) {
  write_data({make_record(1, "A", "A")});
  const std::string bytes = data_bytes();
  keys_.then([&] { EXPECT_TRUE(shows("Unable to Shell to DOS")); });
  keys_.add(kit::kKeyEnter);
  pack_command({dir_.at("no-such-shell")});
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), bytes);
  EXPECT_TRUE(data_file.is_open());
  EXPECT_EQ(kit::window_count(), 0);
}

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
  EXPECT_EQ(command[2], "exec \"$0\"");
  EXPECT_NE(command[3].find("kdypack"), std::string::npos);
  EXPECT_EQ(command[3].substr(command[3].size() - 7), "kdypack");
}

TEST_F(FileCommandsTest, ViewLogWithoutALog) {
  keys_.then([&] { EXPECT_TRUE(shows("Error opening KELPDAY.LOG")); });
  keys_.add(kit::kKeyEnter);
  view_log_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(FileCommandsTest, ViewLogShowsTheLog) {
  dir_.write("KELPDAY.LOG", "KELPDAY 2.20: File I/O Error\r\nKDYPACK: File I/O Error\r\n");
  keys_.then([&] {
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
