// The kit through a real terminal: the demo program in a pseudo-terminal,
// read back through libvterm.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/harness/keys.h"
#include "tests/harness/terminal.h"

namespace kelpday::testing {
namespace {

// The defaults fit the demo: a UTF-8 locale, so that frames and shades arrive as Unicode
// characters, and the 25 by 80 cells that its backdrop covers.
TerminalOptions options(std::vector<std::string> env = {"LC_ALL=C.UTF-8"}, int rows = 25,
                        int cols = 80) {
  TerminalOptions o;
  o.env = std::move(env);
  o.rows = rows;
  o.cols = cols;
  return o;
}

TEST(KitTerminal, BackdropTitleAndMenuBar) {
  Terminal t({KIT_DEMO_PATH}, options());
  ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
  t.settle();
  EXPECT_TRUE(t.alt_screen());
  EXPECT_EQ(t.row(1).substr(0, 31), "Window  Form  Pick  More  Exit ");
  // The shade of the backdrop in blue (PC 1) on grey.
  CellInfo shade = t.cell(10, 70);
  // Byte 0xB2 of code page 437 is U+2593, and attribute 0x71 means colour 1 on 7. PC colours have
  // the red and blue bits the other way round from the terminal's, so PC blue 1 is read back as 4,
  // while 7 stays 7.
  EXPECT_EQ(shade.ch, U'\u2593');
  EXPECT_EQ(shade.fg, 4);
  EXPECT_EQ(shade.bg, 7);
  // The selection bar on Window: blue on grey; the other items black on blue.
  EXPECT_EQ(t.cell(1, 0).bg, 7);
  // Column 8 is the F of Form, its hot key; column 9 is an ordinary letter.
  EXPECT_EQ(t.cell(1, 8).bg, 4);
  EXPECT_EQ(t.cell(1, 9).fg, 0);
  EXPECT_EQ(t.cell(1, 8).fg, 7) << "hot key in grey";
  // The hot key of Exit is defined as a capital E; the small letter chooses it too.
  t.send("e");
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_FALSE(t.alt_screen());
  EXPECT_TRUE(t.cursor_visible());
}

TEST(KitTerminal, Cp437FramesAndWindowColours) {
  Terminal t({KIT_DEMO_PATH}, options());
  ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
  // The bar starts on Window, so Enter alone opens the two windows.
  t.send(keys::kEnter);
  ASSERT_TRUE(t.wait_for_text("yellow on red"));
  t.settle();
  // Single frame at rows 4-10, columns 10-40, title centred.
  EXPECT_EQ(t.cell(4, 10).ch, U'\u250C');
  EXPECT_EQ(t.cell(4, 11).ch, U'\u2500');
  EXPECT_EQ(t.cell(4, 40).ch, U'\u2510');
  EXPECT_EQ(t.cell(5, 10).ch, U'\u2502');
  EXPECT_EQ(t.cell(10, 10).ch, U'\u2514');
  EXPECT_EQ(t.cell(10, 40).ch, U'\u2518');
  EXPECT_NE(t.row(4).find("[ Single ]"), std::string::npos);
  // Double frame below.
  EXPECT_EQ(t.cell(12, 10).ch, U'\u2554');
  EXPECT_EQ(t.cell(12, 11).ch, U'\u2550');
  EXPECT_EQ(t.cell(13, 10).ch, U'\u2551');
  EXPECT_EQ(t.cell(16, 40).ch, U'\u255D');
  // 0x1f: white (15) on blue (4); 0x1e border: yellow (11) on blue.
  CellInfo text = t.cell(5, 11);
  EXPECT_EQ(text.ch, U'w');
  EXPECT_EQ(text.fg, 15);
  EXPECT_EQ(text.bg, 4);
  // The low digit of 0x1e is 14, bright (8) plus PC colour 6. With red and blue swapped, 6 becomes
  // 3, and 3 + 8 = 11.
  EXPECT_EQ(t.cell(4, 10).fg, 11);
  // 0x4e: yellow on red (1); 0x4f border: white on red.
  EXPECT_EQ(t.cell(13, 11).fg, 11);
  EXPECT_EQ(t.cell(13, 11).bg, 1);
  EXPECT_EQ(t.cell(12, 10).fg, 15);
  // The shadow of the first window: black on grey, over the shade.
  EXPECT_EQ(t.cell(5, 41).bg, 7);
  EXPECT_EQ(t.cell(5, 41).fg, 0);
  EXPECT_EQ(t.cell(5, 41).ch, U'\u2593');
  t.send("x");
  // One key closes both windows, so the cells checked next belong to the backdrop again.
  ASSERT_TRUE(t.wait_for_no_text("yellow on red"));
  t.settle();
  EXPECT_EQ(t.cell(12, 10).ch, U'\u2593') << "the screen under the windows is back";
  EXPECT_EQ(t.cell(5, 41).fg, 4);
}

TEST(KitTerminal, KeysRoundTrip) {
  Terminal t({KIT_DEMO_PATH}, options());
  ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
  t.send("m");
  t.send("k");
  ASSERT_TRUE(t.wait_for_text("Q ends"));
  struct Case {
    const char* bytes;
    const char* shown;
  } cases[] = {
      {keys::kUp, "Key 4800"},          {keys::kAppLeft, "Key 4B00"},
      {keys::kEsc, "Key 011B"},         {keys::kEnter, "Key 1C0D"},
      {keys::kCtrlEnter, "Key 1C0A"},   {keys::kKeypadPlus, "Key 4E2B"},
      {keys::kKeypadMinus, "Key 4A2D"}, {keys::kShiftTab, "Key 0F00"},
      {keys::kCtrlHome, "Key 7700"},    {keys::kCtrlEnd, "Key 7500"},
      {keys::kPgDn, "Key 5100"},        {keys::kDelete, "Key 5300"},
      {keys::kBackspace, "Key 0E08"},   {"a", "Key 1E61"},
      {"\xc3\xa9", "Key 0082"},
  };
  for (const Case& c : cases) {
    t.send(c.bytes);
    EXPECT_TRUE(t.wait_for_text(c.shown, 2000)) << c.shown << "\n" << t.screen_text();
  }
  t.send("Q");
  ASSERT_TRUE(t.wait_for_no_text("Q ends"));
  t.send(keys::kEsc);
  t.send(keys::kEsc);
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST(KitTerminal, F1ShowsTheCategoryOfTheItemUnderTheBar) {
  Terminal t({KIT_DEMO_PATH}, options());
  ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
  // Two steps from Window lead to Pick, whose help category is 10.
  t.send(keys::kRight);
  t.send(keys::kRight);
  t.send(keys::kF1);
  ASSERT_TRUE(t.wait_for_text("Help category 10"));
  t.send(keys::kEsc);
  ASSERT_TRUE(t.wait_for_no_text("Help category"));
  t.send("e");
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST(KitTerminal, FormAndPickList) {
  Terminal t({KIT_DEMO_PATH}, options());
  ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
  t.send("f");
  ASSERT_TRUE(t.wait_for_text("Month:"));
  // The field does not take the asterisk and turns the letters to capitals. Four letters do not
  // fill its eight places, so Tab is needed to go on to Month.
  t.send("news*");
  t.send(keys::kTab);
  // Month does not keep its contents: the 5 replaces the 7 it started with.
  t.send("5");
  t.send(keys::kEnter);
  t.send("y");
  t.settle();
  // The form's window has its top border in row 16, so its row 0 is screen row 17.
  EXPECT_NE(t.row(17).find("NEWS"), std::string::npos);
  t.send(keys::kCtrlEnter);
  // The values come back at the width of their masks: NEWS is filled to 8 characters, and with the
  // blank before "Month" that makes five blanks. The 5 stands at the right of its two places.
  ASSERT_TRUE(t.wait_for_text("Name=NEWS     Month= 5 Log=Y"));
  t.send(keys::kEnter);
  t.send("p");
  ASSERT_TRUE(t.wait_for_text("001  File: NEWS1"));
  t.send(keys::kPgDn);
  t.send(keys::kEnter);
  // The list window covers rows 1 to 22 with a border, which leaves 20 entries to a page. PgDn
  // moves the bar from index 1 to 1 + 20 = 21.
  ASSERT_TRUE(t.wait_for_text("Picked 21"));
  t.send(keys::kEnter);
  t.send("e");
  EXPECT_EQ(t.wait_exit(), 0);
  // The list scrolled: the cursor is visible again all the same.
  EXPECT_FALSE(t.alt_screen());
  EXPECT_TRUE(t.cursor_visible());
}

TEST(KitTerminal, MouseClickChoosesAnItem) {
  Terminal t({KIT_DEMO_PATH}, options());
  ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
  t.settle();
  t.send("\x1b[<0;10;2M\x1b[<0;10;2m");  // press and release on Form
  ASSERT_TRUE(t.wait_for_text("Month:"));
  t.send(keys::kEsc);
  ASSERT_TRUE(t.wait_for_text("Cancelled"));
  t.send("\x1b[<2;1;1M\x1b[<2;1;1m");  // the right button is Esc
  ASSERT_TRUE(t.wait_for_no_text("Cancelled"));
  t.send("e");
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST(KitTerminal, ChildProgramWritesOnTheClearedScreen) {
  Terminal t({KIT_DEMO_PATH}, options());
  ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
  t.send("m");
  t.send("s");
  ASSERT_TRUE(t.wait_for_text("Child wrote this"));
  // The child's text starts in the top left corner, and the empty row below, where the menu bar
  // was, shows that the screen was cleared first.
  EXPECT_EQ(t.row(0).substr(0, 17), "Child wrote this ");
  EXPECT_EQ(t.row(1), std::string(80, ' '));
  // The terminal is in its ordinary line mode while the child runs, which turns this carriage
  // return into the newline that ends the shell's read.
  t.send("\r");
  ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
  t.settle();
  EXPECT_EQ(t.cell(10, 70).ch, U'\u2593');
  EXPECT_TRUE(t.row(5).find("Shell") != std::string::npos) << "the pull-down is back";
  t.send(keys::kEsc);
  t.settle();  // a key that follows ESC at once would be Alt with that key
  t.send("e");
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST(KitTerminal, CtrlCIsCtrlBreak) {
  for (bool by_signal : {false, true}) {
    Terminal t({KIT_DEMO_PATH}, options());
    ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
    t.settle();
    if (by_signal)
      t.signal(SIGINT);
    else
      t.send(keys::kCtrlC);
    ASSERT_TRUE(t.wait_for_text("Ctrl-Break Pressed, Exiting.")) << by_signal;
    ASSERT_TRUE(t.wait_for_text("[ Error ]"));
    t.send("x");
    EXPECT_EQ(t.wait_exit(), 0) << by_signal;
    EXPECT_FALSE(t.alt_screen());
  }
}

TEST(KitTerminal, SignalsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    Terminal t({KIT_DEMO_PATH}, options());
    ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
    t.settle();
    // Both states are asserted before the signal, since otherwise the checks after the exit could
    // pass without anything having been restored.
    ASSERT_TRUE(t.alt_screen());
    ASSERT_FALSE(t.cursor_visible());
    t.signal(sig);
    // The status follows the shell's convention for signals: 128 + 15 = 143 for SIGTERM, 128 + 1 =
    // 129 for SIGHUP.
    EXPECT_EQ(t.wait_exit(), 128 + sig);
    EXPECT_FALSE(t.alt_screen()) << sig;
    EXPECT_TRUE(t.cursor_visible()) << sig;
  }
}

TEST(KitTerminal, TooSmallAtStartIsWindowingError) {
  Terminal t({KIT_DEMO_PATH}, options({"LC_ALL=C.UTF-8"}, 20, 70));
  EXPECT_EQ(t.wait_exit(), 3);
  // The message is among the last things the program writes, so the output is read once more after
  // the exit before the screen is searched.
  t.pump(200);
  EXPECT_NE(t.screen_text().find("70 columns and 20 rows"), std::string::npos) << t.screen_text();
  EXPECT_FALSE(t.alt_screen());
}

TEST(KitTerminal, ResizeShowsANoticeAndRedraws) {
  Terminal t({KIT_DEMO_PATH}, options());
  ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
  t.resize(20, 60);
  ASSERT_TRUE(t.wait_for_text("Terminal too small"));
  // This wait is meant to run out: the demo's screen must stay hidden while the notice is up. The
  // short limit keeps that from costing much time.
  EXPECT_FALSE(t.wait_for_text("KIT DEMO", 300));
  t.resize(25, 80);
  ASSERT_TRUE(t.wait_for_text("KIT DEMO"));
  t.settle();
  EXPECT_EQ(t.row(1).substr(0, 6), "Window");
  // The bottom right corner lies outside the 20 by 60 screen, so its shade shows that the whole
  // backdrop was drawn again after the terminal grew.
  EXPECT_EQ(t.cell(24, 79).ch, U'\u2593');
  t.send("e");
  EXPECT_EQ(t.wait_exit(), 0);
}

TEST(KitTerminal, AsciiFallbackWithoutUtf8AndMonoWithNoColor) {
  // libvterm does not know REP (CSI b), which ncurses uses for runs of one
  // byte outside UTF-8 when terminfo has it: a type without it here.
  TerminalOptions o = options({"LC_ALL=C", "LANG=C", "NO_COLOR=1"});
  o.term = "xterm-color";
  Terminal t({KIT_DEMO_PATH}, o);
  ASSERT_TRUE(t.wait_for_text("KIT DEMO")) << t.screen_text();
  t.send(keys::kEnter);
  ASSERT_TRUE(t.wait_for_text("yellow on red"));
  t.settle();
  // Line drawing through the terminal's alternate character set.
  EXPECT_EQ(t.cell(4, 10).ch, U'\u250C');
  EXPECT_EQ(t.cell(4, 11).ch, U'\u2500');
  // Without colour the background stays the terminal's default, read as -1, and the bright text of
  // attribute 0x1f shows as bold.
  EXPECT_EQ(t.cell(5, 11).bg, -1);
  EXPECT_TRUE(t.cell(5, 11).bold);
  // The bar can't be told by its background here, so reverse video has to mark it.
  EXPECT_TRUE(t.cell(1, 0).reverse) << "the selection bar";
  // The key closes both windows first; only then does e reach the menu bar and choose Exit.
  t.send("x");
  t.send("e");
  EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace kelpday::testing
