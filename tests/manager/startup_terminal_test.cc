// The whole start and every way out of kelpday in a real terminal.
#include <signal.h>

#include "tests/manager/manager_session.h"

namespace kelpday::testing {
namespace {

using StartupTerminalTest = ManagerSession;

TEST_F(StartupTerminalTest, FirstStartFormThenTheMainScreen) {
  start({}, false);
  ASSERT_TRUE(t_->wait_for_text("Spitfire Display Path")) << t_->screen_text();
  t_->settle();
  // The form alone at rows 13-24; the screen above it as the program found it.
  EXPECT_EQ(t_->row(5), std::string(80, ' '));
  EXPECT_NE(t_->row(14).find("Spitfire Display Path"), std::string::npos);
  EXPECT_NE(t_->row(17).find("KELPDAY Data Path"), std::string::npos);
  EXPECT_EQ(text(21, 8, 12), "Log File On:");
  EXPECT_FALSE(dir_.exists("KELPDAY.DAT"));
  t_->send(keys::kEsc);  // does nothing on this form
  t_->settle();          // (a key that follows ESC at once would be Alt with it)
  // F1 shows the form's help, and Esc brings the form back.
  step(keys::kF1, "Here you set where KELPDAY finds its files.");
  t_->send(keys::kEsc);
  ASSERT_TRUE(t_->wait_for_no_text("Here you set where")) << t_->screen_text();
  t_->settle();
  EXPECT_NE(t_->row(14).find("Spitfire Display Path"), std::string::npos) << t_->screen_text();
  dir_.mkdir("BBS");
  dir_.mkdir("BBS/DISP");
  dir_.mkdir("KDAT");
  step("bbs\\disp\r", "KELPDAY Data Path");
  step("kdat\ry\r", "F1=Help");
  EXPECT_EQ(text(0, 0, 12), "KELPDAY 2.20");
  EXPECT_EQ(text(1, 0, 36), "Config Data Info         File   Exit");
  EXPECT_NE(t_->row(23).find("KELPDAY Version 2.20"), std::string::npos);
  EXPECT_EQ(file("KELPDAY.DAT"), "");
  EXPECT_EQ(file("KELPDAY.CFG"), config_bytes("bbs\\disp\\", "kdat\\", 1));  // as typed
  t_->send("e");
  expect_clean_exit(0);
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
}

TEST_F(StartupTerminalTest, ConfigurationButNoDataFile) {
  dir_.write("KELPDAY.CFG", config_bytes("DISP\\", "DATA\\", 1));
  start();
  EXPECT_EQ(t_->screen_text().find("Spitfire Display Path"), std::string::npos);
  EXPECT_EQ(file("KELPDAY.DAT"), "");
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

TEST_F(StartupTerminalTest, ExitAndEscEndWithStatusZero) {
  const char* ways[] = {"e", "E", keys::kEsc, "\x1b[F\r"};  // End, Enter on Exit
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    configure();
    start();
    t_->send(way);
    expect_clean_exit(0);
    EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  }
}

TEST_F(StartupTerminalTest, CtrlBreakOverTheMenu) {
  struct Case {
    const char* what;
    bool by_signal;
  } cases[] = {{"Ctrl-C typed", false}, {"SIGINT", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    configure();
    start();
    step("d", "View");
    if (c.by_signal) {
      t_->signal(SIGINT);
    } else {
      t_->send(keys::kCtrlC);
    }
    ASSERT_TRUE(t_->wait_for_text("Ctrl-Break Pressed, Exiting.")) << t_->screen_text();
    EXPECT_NE(t_->screen_text().find("[ Error ]"), std::string::npos);
    EXPECT_EQ(text(3, 7, 4), "View");  // the pull-down under it
    t_->settle();
    EXPECT_TRUE(t_->running());
    t_->send("x");
    expect_clean_exit(0);
    EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  }
}

TEST_F(StartupTerminalTest, RotateFailureIsSaidAndTheMenuStays) {
  configure();
  // A rotation on every run whose prepared files are missing, then one
  // whose files are there.
  const std::string failing = field("WELCOME", 9) + field("WELCOME", 9) + u16(1) + u16(3) + u16(0) +
                              u16(0) + u16(0) + u16(0) + u16(2) + u16(0);
  const std::string news = field("NEWS", 9) + field("NEWS", 9) + u16(1) + u16(3) + u16(0) + u16(0) +
                           u16(0) + u16(0) + u16(1) + u16(0);
  dir_.write("KELPDAY.DAT", failing + news);
  dir_.write("DATA/NEWS.C0", "news colour");
  dir_.write("DATA/NEWS.B0", "news plain");
  start();
  step("fr", "failed:");
  EXPECT_NE(t_->screen_text().find("1 record carried out, 1 failed:"), std::string::npos)
      << t_->screen_text();
  EXPECT_NE(t_->screen_text().find("000 WELCOME  DATA\\WELCOME.C0: No such file or directory"),
            std::string::npos)
      << t_->screen_text();
  EXPECT_EQ(file("DISP/NEWS.CLR"), "news colour");
  EXPECT_EQ(file("KELPDAY.LOG"), "KELPDAY 2.20: File I/O Error\r\n");
  t_->send(keys::kEsc);
  ASSERT_TRUE(t_->wait_for_no_text("failed:")) << t_->screen_text();
  t_->settle();
  EXPECT_TRUE(t_->running());
  EXPECT_NE(t_->row(3).find("Rotate"), std::string::npos) << t_->screen_text();  // the pull-down
  t_->send(keys::kEsc);
  t_->settle();
  t_->send("e");
  expect_clean_exit(0);
  EXPECT_EQ(file("KELPDAY.LOG"), "KELPDAY 2.20: File I/O Error\r\n");
}

// SIGTERM or SIGHUP during File > Rotate (sent by strace at its first
// rename): the commit under way is finished, then the manager gives the
// terminal back, says so and ends with 128 + the signal.
TEST_F(StartupTerminalTest, ASignalDuringRotateEndsTheManagerWithTheTerminalBack) {
  const struct {
    const char* strace_name;
    int number;
    const char* name;
  } cases[] = {{"TERM", SIGTERM, "SIGTERM"}, {"HUP", SIGHUP, "SIGHUP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configure();
    dir_.write("KELPDAY.DAT", field("NEWS", 9) + field("NEWS", 9) + u16(1) + u16(3) + u16(0) +
                                  u16(0) + u16(0) + u16(0) + u16(1) + u16(0));
    dir_.write("DATA/NEWS.C0", "news colour");
    dir_.write("DATA/NEWS.B0", "news plain");
    const std::string calls = "rename,renameat,renameat2";
    t_ = std::make_unique<Terminal>(
        std::vector<std::string>{"strace", "-f", "-o", "/dev/null", "-E",
                                 "ASAN_OPTIONS=detect_leaks=0", "-e", "trace=" + calls, "-e",
                                 "inject=" + calls + ":signal=" + c.strace_name + ":when=1",
                                 KELPDAY_PATH},
        TerminalOptions{.cwd = dir_.path(), .env = {}});
    ASSERT_TRUE(t_->wait_for_text("F1=Help")) << t_->screen_text();
    t_->settle();
    t_->send("fr");
    expect_clean_exit(128 + c.number);
    EXPECT_NE(t_->screen_text().find(std::string("kelpday: stopped by ") + c.name),
              std::string::npos)
        << t_->screen_text();
    EXPECT_EQ(file("DISP/NEWS.CLR"), "news colour");
    EXPECT_EQ(file("DISP/NEWS.BBS"), "news plain");
  }
}

// On a terminal larger than 80 x 25 the screen is drawn in its middle, and a
// mouse press lands on what is drawn under it.
TEST_F(StartupTerminalTest, LargerTerminalCentresTheScreen) {
  configure();
  TerminalOptions big;
  big.rows = 40;
  big.cols = 100;
  start(big);
  // (40 - 25) / 2 = 7 rows and (100 - 80) / 2 = 10 columns on each side.
  EXPECT_EQ(text(7, 10, 12), "KELPDAY 2.20") << t_->screen_text();
  EXPECT_EQ(text(8, 10, 6), "Config");
  EXPECT_EQ(t_->row(6), std::string(100, ' '));
  EXPECT_EQ(text(20, 0, 10), std::string(10, ' '));
  // A press on File (screen row 1, column 25): terminal row 8, column 35,
  // 1-based 9 and 36 in the report.
  step("\x1b[<0;36;9M\x1b[<0;36;9m", "Rotate");
  EXPECT_EQ(text(10, 35, 6), "Rotate") << t_->screen_text();
  // Back to 80 x 25: the screen moves to the corner.
  t_->resize(25, 80);
  ASSERT_TRUE(t_->wait_for_text("KELPDAY 2.20")) << t_->screen_text();
  t_->settle();
  EXPECT_EQ(text(0, 0, 12), "KELPDAY 2.20") << t_->screen_text();
  EXPECT_EQ(text(3, 25, 6), "Rotate");
  t_->send(keys::kEsc);
  t_->settle();
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

TEST_F(StartupTerminalTest, DataFileThatCannotBeCreated) {
  dir_.write("KELPDAY.CFG", config_bytes("DISP\\", "DATA\\", 1));
  dir_.mkdir("KELPDAY.DAT");  // neither opened nor created
  start({}, false);
  EXPECT_EQ(t_->wait_exit(), 2);
  EXPECT_FALSE(t_->alt_screen());
  // Error reporting is not set up yet: no log line, the reason on stderr.
  EXPECT_NE(t_->screen_text().find("kelpday: KELPDAY.DAT"), std::string::npos) << t_->screen_text();
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
}

TEST_F(StartupTerminalTest, TerminalTooSmall) {
  configure();
  TerminalOptions small;
  small.rows = 24;
  start(small, false);
  EXPECT_EQ(t_->wait_exit(), 3);
  EXPECT_FALSE(t_->alt_screen());
  // The line is wider than the terminal: it wraps after 80 characters.
  const std::string said = t_->row(0) + t_->row(1);
  EXPECT_EQ(said.substr(0, 96),
            "KELPDAY 2.20: Windowing Error: the terminal has 80 columns and 24 rows; the screen "
            "needs 80 x 25")
      << t_->screen_text();
  EXPECT_EQ(file("KELPDAY.LOG"), "KELPDAY 2.20: Windowing Error\r\n");
}

TEST_F(StartupTerminalTest, TerminalThatCannotShowTheScreen) {
  struct Case {
    const char* term;
    const char* said;
  } cases[] = {
      {"dumb", "KELPDAY 2.20: Windowing Error: the terminal type dumb cannot place the cursor"},
      {"no-such-terminal",
       "KELPDAY 2.20: Windowing Error: the terminal type no-such-terminal is unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    configure();
    TerminalOptions opts;
    opts.term = c.term;
    start(opts, false);
    EXPECT_EQ(t_->wait_exit(), 3);
    EXPECT_FALSE(t_->alt_screen());
    EXPECT_TRUE(t_->modes_restored());
    EXPECT_NE(t_->screen_text().find(c.said), std::string::npos) << t_->screen_text();
    EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  }
}

// Made smaller than 80 x 25, the terminal shows a notice and no key acts on
// the hidden screen; grown again, it shows the screen as it was, and the
// manager goes on (a Ctrl-C typed meanwhile comes then).
TEST_F(StartupTerminalTest, ShrunkTerminalHoldsTheKeysUntilItGrows) {
  struct Case {
    const char* what;
    std::string typed;  // while too small
    bool ctrl_break;
  } cases[] = {
      {"Enter on View, a letter, Esc", std::string("\rx") + keys::kEsc, false},
      {"Enter, then Ctrl-C", std::string("\r") + keys::kCtrlC, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    configure();
    start();
    step("d", "View");
    t_->resize(24, 80);
    ASSERT_TRUE(t_->wait_for_text("Terminal too small")) << t_->screen_text();
    t_->send(c.typed);
    t_->settle(300);
    EXPECT_TRUE(t_->running());
    EXPECT_NE(t_->screen_text().find("Terminal too small"), std::string::npos);
    t_->resize(25, 80);
    ASSERT_TRUE(t_->wait_for_text("F1=Help")) << t_->screen_text();
    t_->settle();
    // The whole screen: title, menu bar, the pull-down with the bar on View,
    // the banner; nothing was chosen.
    EXPECT_EQ(text(0, 0, 12), "KELPDAY 2.20");
    EXPECT_EQ(text(1, 0, 36), "Config Data Info         File   Exit");
    EXPECT_EQ(text(3, 7, 4), "View");
    EXPECT_NE(t_->row(23).find("KELPDAY Version 2.20"), std::string::npos);
    EXPECT_EQ(t_->screen_text().find("Terminal too small"), std::string::npos);
    if (c.ctrl_break) {
      ASSERT_TRUE(t_->wait_for_text("Ctrl-Break Pressed, Exiting.")) << t_->screen_text();
      t_->send("x");
    } else {
      EXPECT_EQ(t_->screen_text().find("No Records"), std::string::npos);
      t_->send(keys::kEsc);
      t_->settle();
      t_->send(keys::kEsc);
    }
    expect_clean_exit(0);
    // A normal way out says nothing about windows.
    EXPECT_EQ(t_->screen_text().find("No window"), std::string::npos) << t_->screen_text();
    EXPECT_EQ(t_->screen_text().find("Windowing"), std::string::npos) << t_->screen_text();
    EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  }
}

}  // namespace
}  // namespace kelpday::testing
