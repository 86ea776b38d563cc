#include "manager/file_commands.h"

#include <gtest/gtest.h>

#include "common/record.h"
#include "kit/state.h"
#include "kit/window.h"
#include "manager/manager_fixture.h"
#include "manager/startup.h"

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

TEST_F(FileCommandsTest, RotateClosesItsWindowAfterTheRun) {
  write_config("DISP\\", "DATA\\", 1);
  ASSERT_EQ(config_read(), 0);
  write_data({});
  const kit::Screen::Cells before = kit::kit_state().screen.cells();
  rotate_command(clock_);
  EXPECT_EQ(kit::window_count(), 0);
  EXPECT_EQ(kit::kit_state().screen.cells(), before);
}

TEST_F(FileCommandsTest, RotateFinishesACatchUpCutShortFirst) {
  write_config("DISP\\", "DATA\\", 1);
  ASSERT_EQ(config_read(), 0);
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
  rotate_command(clock_);
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "C2");
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "B2");
  EXPECT_EQ(data_bytes().at(32), '\0');  // next_index: 0 after three rotations
  EXPECT_EQ(dir_.read("KELPDAY.RUN"), "2027-01-04\r\n");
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
