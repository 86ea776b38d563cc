#include "manager/startup.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "kit/cursor.h"
#include "kit/help.h"
#include "kit/input.h"
#include "kit/state.h"
#include "kit/window.h"
#include "manager/config_screen.h"
#include "manager/manager_fixture.h"
#include "platform/file.h"
#include "platform/schedule_lock.h"

namespace kelpday {
namespace {

using kit::kKeyEnter;
using kit::kKeyEsc;
using testing::ErrorExitTrap;
using testing::make_record;

class StartupTest : public testing::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // What the terminal showed before the start, and where its cursor was.
    kit::Screen& s = kit::kit_state().screen;
    for (int r = 0; r < kit::kRows; ++r) {
      const std::string line = "C:\\BBS> line " + std::to_string(r);
      for (std::size_t c = 0; c < line.size(); ++c)
        s.put(r, static_cast<int>(c), {static_cast<std::uint8_t>(line[c]), 0x07});
    }
    kit::kit_state().base = s.cells();
    kit::cursor_set(5, 10);
    start_ = s;
  }
  int run() {
    return ErrorExitTrap::exit_code_of([&] { manager_main(clock_); });
  }
  // The main screen as start-up builds it.
  void expect_main_screen() {
    EXPECT_EQ(screen_row(0).substr(0, 12), "KELPDAY 2.20");
    EXPECT_NE(screen_row(0).find("Date: January 4, 2027"), std::string::npos);
    EXPECT_EQ(screen_row(0).substr(72, 7), "F1=Help");
    EXPECT_EQ(attr(0, 0), 0x70);
    EXPECT_EQ(attr(0, 79), 0x70);
    EXPECT_EQ(screen_row(1).substr(0, 6), "Config");
    for (int r = 2; r <= 22; ++r) {
      EXPECT_EQ(screen_row(r), std::string(80, '\xb2')) << r;
      EXPECT_EQ(attr(r, 40), 0x71) << r;
    }
    EXPECT_NE(screen_row(23).find("KELPDAY Version 2.20"), std::string::npos);
    EXPECT_EQ(attr(23, 0), 0x70);
    EXPECT_EQ(screen_row(24), std::string(80, ' '));
    EXPECT_EQ(attr(24, 79), 0x70);
    EXPECT_FALSE(kit::cursor_visible());
  }
  // After the end: the screen as it was found, the cursor back and showing.
  void expect_screen_given_back() {
    EXPECT_EQ(kit::window_count(), 0);
    EXPECT_EQ(kit::kit_state().screen.cells(), start_.cells());
    EXPECT_TRUE(kit::cursor_visible());
    EXPECT_EQ(kit::cursor_get().row, 5);
    EXPECT_EQ(kit::cursor_get().col, 10);
    EXPECT_FALSE(data_file.is_open());
  }

  FixedClock clock_{make_date(2027, 1, 4)};
  kit::Screen start_;
};

TEST_F(StartupTest, FirstStartAsksThenBuildsTheMainScreen) {
  keys_.then([&] {
    // The form on the screen as it was found, under the title line.
    EXPECT_EQ(screen_row(0).substr(0, 12), "KELPDAY 2.20");
    EXPECT_NE(screen_row(0).find("Date: January 4, 2027"), std::string::npos);
    EXPECT_EQ(screen_row(0).substr(72, 7), "F1=Help");
    EXPECT_EQ(attr(0, 0), 0x70);
    EXPECT_EQ(screen_row(3).substr(0, 14), "C:\\BBS> line 3");
    EXPECT_EQ(screen_row(12).substr(0, 15), "C:\\BBS> line 12");
    EXPECT_EQ(kit::window_count(), 2);
    EXPECT_FALSE(dir_.exists(kDataFileName));
    EXPECT_FALSE(kit::esc_enabled());
  });
  keys_.add_text("d:\\bbs\\disp");
  keys_.add(kKeyEnter);
  keys_.add_text("d:\\kdat");
  keys_.add({kKeyEnter, 'y', kKeyEnter});
  expect_notes(true, {kDisplayDirMissing, kDataDirMissing});  // drive D is not mapped here
  keys_.then([&] {
    expect_main_screen();
    EXPECT_EQ(dir_.read(kDataFileName).value_or("missing"), "");
    EXPECT_EQ(path_text(config.display_path), "d:\\bbs\\disp\\");
    EXPECT_EQ(error_state().log_switch, 1);
  });
  keys_.add('E');
  EXPECT_EQ(run(), 0);
  expect_screen_given_back();
  EXPECT_EQ(path_text(stored_config()->data_path), "d:\\kdat\\");
  EXPECT_EQ(log_text(), "");
}

TEST_F(StartupTest, MissingDataFileIsCreatedWithoutAWord) {
  write_config("DISP\\", "DATA\\", 0);
  keys_.then([&] {
    expect_main_screen();
    EXPECT_EQ(dir_.read(kDataFileName).value_or("missing"), "");
    EXPECT_TRUE(data_file.is_open());
    // The sysop's "Log File On" answer, N here, switches the log.
    EXPECT_EQ(error_state().log_switch, 0);
  });
  keys_.add(kKeyEsc);
  EXPECT_EQ(run(), 0);
  expect_screen_given_back();
}

TEST_F(StartupTest, ExistingFilesAreKept) {
  write_config("DISP\\", "DATA\\", 1);
  ScheduleRecord r = make_record(2, "NEWS", "NEWS");
  auto bytes = encode_record(r);
  const std::string data(bytes.begin(), bytes.end());
  dir_.write(kDataFileName, data + "odd");  // an incomplete record stays too
  const std::string cfg = dir_.read(kConfigFileName).value();
  keys_.then([&] { EXPECT_EQ(error_state().log_switch, 1); });
  keys_.add(kKeyEsc);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(dir_.read(kDataFileName).value(), data + "odd");
  EXPECT_EQ(dir_.read(kConfigFileName).value(), cfg);
}

TEST_F(StartupTest, DataFileThatCannotBeCreatedEndsWithStatusTwo) {
  write_config("DISP\\", "DATA\\", 1);
  dir_.mkdir(kDataFileName);  // neither opened nor created
  EXPECT_EQ(run(), 2);
  // Error reporting was not set up yet: no log line.
  EXPECT_EQ(log_text(), "");
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
}

TEST_F(StartupTest, DataFileIsCreatedOnlyUnderTheLock) {
  write_config("DISP\\", "DATA\\", 1);
  ScheduleLock other;
  ASSERT_EQ(other.acquire(std::chrono::milliseconds(0)), ScheduleLock::Status::held);
  EXPECT_EQ(run(), 2);
  EXPECT_FALSE(dir_.exists(kDataFileName));
  EXPECT_NE(error_state().exit_reason.find("the schedule is busy"), std::string::npos)
      << error_state().exit_reason;
}

TEST_F(StartupTest, CtrlBreakOverTheMenu) {
  write_config("DISP\\", "DATA\\", 1);
  keys_.add('D');
  keys_.add(kit::kKeyCtrlBreak);
  keys_.then([&] {
    EXPECT_TRUE(shows("Ctrl-Break Pressed, Exiting."));
    EXPECT_TRUE(shows("[ Error ]"));
    EXPECT_EQ(screen_row(3).substr(7, 4), "View");  // the pull-down under it
  });
  keys_.add('x');
  EXPECT_EQ(run(), 0);
  expect_screen_given_back();
  EXPECT_EQ(log_text(), "");
}

// A record that fails in Rotate is logged once and said in Rotate's window;
// the manager goes on with its menu (only a KELPDAY.DAT that cannot take
// the records back ends it).
TEST_F(StartupTest, RotateFailureIsLoggedOnceAndTheMenuStays) {
  write_config("DISP\\", "DATA\\", 1);
  dir_.mkdir("DISP");
  dir_.mkdir("DATA");
  ScheduleRecord r = make_record(1, "WELCOME", "WELCOME");
  r.rotation_mode = 3;  // every run; its prepared files are missing
  r.file_count = 2;
  auto bytes = encode_record(r);
  dir_.write(kDataFileName, std::string(bytes.begin(), bytes.end()));
  keys_.add({'F', 'R'});
  keys_.then([&] { EXPECT_TRUE(shows("0 records carried out, 1 failed:")) << screen_text(); });
  keys_.add(kKeyEsc);                                                       // the outcome
  keys_.then([&] { EXPECT_EQ(screen_row(3).substr(25, 8), "Rotate  "); });  // the pull-down
  keys_.add({kKeyEsc, kKeyEsc});  // the pull-down, the bar
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(paused_ticks_, 0);  // no fatal line flashed
  EXPECT_EQ(log_text(), "KELPDAY 2.20: File I/O Error\r\n");
  expect_screen_given_back();
}

TEST_F(StartupTest, HelpIsDefinedWithItsWindowPlace) {
  write_config("DISP\\", "DATA\\", 1);
  keys_.then([&] {
    ASSERT_TRUE(kit::help_defined());
    const kit::HelpDefinition& h = kit::help_definition();
    EXPECT_EQ(h.file, "KELPDAY.HLP");
    EXPECT_EQ(h.hot_key, kit::kKeyF1);
    EXPECT_EQ(h.window_attr, 0x1b);
    EXPECT_EQ(h.text_attr, 0x1b);
    EXPECT_EQ(h.xref_attr, 0x1f);
    EXPECT_EQ(h.bar_attr, 0x71);
    ASSERT_TRUE(h.open_hook);
    ASSERT_NE(kit::window_open(3, 8, 21, 71, 0, 0x1b, 0x1b), 0);
    h.open_hook();
    const kit::Window* w = kit::window_info();
    EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(1, 0, 22, 79));
    kit::window_close();
  });
  keys_.add(kKeyEsc);
  EXPECT_EQ(run(), 0);
}

TEST(TitleLine, NameDateAndHint) {
  struct Case {
    CivilDate date;
    const char* text;
  } cases[] = {
      {make_date(2027, 1, 4), "Date: January 4, 2027"},
      {make_date(1999, 12, 31), "Date: December 31, 1999"},
  };
  for (const Case& c : cases) {
    const std::string line = title_line(c.date);
    EXPECT_EQ(line.size(), 79u);
    EXPECT_EQ(line.substr(0, 13), "KELPDAY 2.20 ");
    EXPECT_NE(line.find(c.text), std::string::npos) << line;
    EXPECT_EQ(line.substr(72), "F1=Help");
  }
  EXPECT_NE(banner_line().find("KELPDAY Version 2.20"), std::string::npos);
}

// What standard error says after a fatal error: the reason that fits the code.
TEST(FatalReport, TheLineWithTheReasonOfItsCode) {
  kit::kit_reset();
  IoFailure failure;
  failure.name = "KDAT\\WELCOME.C1";
  failure.err = ENOENT;
  kit::kit_state().too_small_reason =
      "the terminal has 79 columns and 25 rows; the screen needs 80 x 25";
  struct Case {
    std::string line;
    int code;
    std::string said;
  } cases[] = {
      {"KELPDAY 2.20: File I/O Error", 2,
       "KELPDAY 2.20: File I/O Error: KDAT\\WELCOME.C1: No such file or directory"},
      {"KELPDAY 2.20: Windowing Error", 3,
       "KELPDAY 2.20: Windowing Error: the terminal has 79 columns and 25 rows; the screen needs "
       "80 x 25"},
      {"KELPDAY 2.20: Out of Memory", 1, "KELPDAY 2.20: Out of Memory"},
      {"KELPDAY 2.20: Undefined Error.", 4, "KELPDAY 2.20: Undefined Error."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fatal_report(c.line, c.code, failure.message()), c.said) << c.code;
  }
  // Without a file failure or a refused window there is no reason to add.
  kit::kit_reset();
  EXPECT_EQ(fatal_report("KELPDAY 2.20: File I/O Error", 2, ""), "KELPDAY 2.20: File I/O Error");
  EXPECT_EQ(fatal_report("KELPDAY 2.20: Windowing Error", 3, ""), "KELPDAY 2.20: Windowing Error");
}

}  // namespace
}  // namespace kelpday
