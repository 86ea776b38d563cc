#include "help/help_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "help/help_fixture.h"
#include "kit/cursor.h"
#include "kit/input.h"
#include "kit/state.h"
#include "kit/window.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using kit::Key;
using testing::build_help_file;

// What the kit looked like each time a key was read.
struct Seen {
  // A full copy, since the kit goes on drawing on its own screen after the read.
  kit::Screen screen;
  int mouse = 0;
  bool esc = false;
};

// Hands out keys and keeps a picture of the kit at every read.
class Recorder : public kit::KeySource {
 public:
  void add(std::initializer_list<Key> keys) { keys_.insert(keys_.end(), keys); }
  kit::Event next() override {
    kit::KitState& s = kit::kit_state();
    // Recorded before the key is taken, so a picture shows the result of the keys handed out
    // earlier, not of this one.
    seen.push_back({s.screen, s.mouse_level, s.esc_enabled});
    // Ends a test whose script is too short, instead of leaving the code under test waiting for a
    // key.
    if (keys_.empty()) throw kit::ScriptEnded();
    Key k = keys_.front();
    keys_.pop_front();
    return kit::Event{k};
  }
  // Only counted: the scripted keys stay queued, or a message would throw away the rest of the
  // script.
  void drop_typed_ahead() override { ++drops; }

  std::vector<Seen> seen;
  int drops = 0;

 private:
  std::deque<Key> keys_;
};

constexpr Key kKeyZ = 0x2C7A;  // 'z', the key the screen under help reads next
constexpr std::uint8_t kText = 0x1b, kXref = 0x1f, kBar = 0x71;
// 0xC4 is the single horizontal line of code page 437, which is the bottom border with no page to
// turn to.
const std::string kNineLines(9, '\xC4');

std::string five_lines(const char* word) { return std::string(5, '\xC4') + word; }

class HelpWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::kit_reset();
    // The kit keeps a plain pointer to the fixture's member, so it must be set again after the
    // reset for each test.
    kit::kit_state().keys = &keys_;
    // The screen under help: a shaded backdrop and a cursor.
    ASSERT_NE(kit::window_open(0, 0, 24, 79, 5, 0x71, 0x71), 0);
    // A pattern unlike the blanks of the help window, so that a cell help fails to restore shows
    // up in the comparison.
    kit::window_fill(0, 0, 24, 79, 0xB2, 0x71);
    kit::cursor_set(5, 7);
  }
  void TearDown() override { kit::kit_reset(); }

  static void place() {
    kit::window_move(1, 0);
    kit::window_resize(22, 79);
  }
  void define(bool placed = true) {
    ASSERT_EQ(define_help({"kelpday.hlp", kit::kKeyF1, kText, kText, kXref, kBar,
                           placed ? place : std::function<void()>()},
                          {}),
              0);
  }
  void write_help(const std::vector<testing::HelpFixtureTopic>& topics) {
    dir_.write("KELPDAY.HLP", build_help_file(topics));
  }
  // Presses the keys at a screen that reads one key; the help keys must
  // all be taken by help, so that the screen's own read gets 'z'.
  void press(std::initializer_list<Key> keys, Key first = kit::kKeyF1) {
    keys_.add({first});
    keys_.add(keys);
    keys_.add({kKeyZ});
    EXPECT_EQ(kit::read_key(), kKeyZ);
  }
  // Row r of the help text area (screen row r + 2, from column 1).
  std::string text_row(const Seen& s, int r, std::size_t n) {
    return s.screen.text(r + 2).substr(1, n);
  }
  std::string prompt(const Seen& s) { return s.screen.text(22).substr(52, 9); }
  void expect_back_as_before() {
    ASSERT_GE(keys_.seen.size(), 2u);
    EXPECT_TRUE(keys_.seen.back().screen == keys_.seen.front().screen);
    EXPECT_EQ(keys_.seen.back().mouse, keys_.seen.front().mouse);
    EXPECT_EQ(keys_.seen.back().esc, keys_.seen.front().esc);
  }

  testing::ScratchDir dir_;
  Recorder keys_;
};

TEST_F(HelpWindowTest, OnePageInTheWindowAndBackAsItWas) {
  write_help({{9, "Data", "Hello\nSecond line\n*E\n"}});
  define();
  kit::help_set_category(9);
  // Values that differ from those help uses itself, 1 and true below, so that a missing restore is
  // noticed.
  kit::set_mouse_level(3);
  kit::set_esc_enabled(false);
  press({kit::kKeyPgDn, kit::kKeyPgUp, kit::kKeyF1, kit::kKeyEsc});

  ASSERT_EQ(keys_.seen.size(), 6u);
  const Seen& in = keys_.seen[1];
  EXPECT_EQ(in.screen.text(1)[0], '\xDA');
  EXPECT_EQ(in.screen.text(1)[79], '\xBF');
  EXPECT_EQ(in.screen.text(22)[0], '\xC0');
  EXPECT_NE(in.screen.text(1).find("[ Help ]"), std::string::npos);
  EXPECT_TRUE(in.screen.has(2, 1, "Hello", kText));
  EXPECT_TRUE(in.screen.has(3, 1, "Second line", kText));
  // A row below the text has the window attribute from the clearing, which is the same value as
  // the text attribute here.
  EXPECT_EQ(in.screen.attr(4, 1), kText);
  EXPECT_TRUE(in.screen.has(22, 52, kNineLines, kText));
  // The row just under the window still shows the backdrop.
  EXPECT_EQ(in.screen.text(23), std::string(80, '\xB2'));
  EXPECT_FALSE(in.screen.cursor().visible);
  EXPECT_EQ(in.mouse, 1);  // key mode
  EXPECT_TRUE(in.esc);
  // PgUp, PgDn and F1 change nothing on a single page.
  for (int i = 2; i <= 4; ++i) EXPECT_TRUE(keys_.seen[i].screen == in.screen) << i;
  expect_back_as_before();
  EXPECT_EQ(kit::help_category(), 9);
}

TEST_F(HelpWindowTest, ThreePagesTurnWithTheirPrompts) {
  write_help({{9, "Data", "one\n*P\ntwo\n*P\nthree\n*E\n"}});
  define();
  kit::help_set_category(9);
  press({kit::kKeyPgUp, kit::kKeyPgDn, kit::kKeyPgDn, kit::kKeyPgDn, kit::kKeyPgUp, kit::kKeyEsc});
  struct Case {
    std::size_t seen;
    const char* row;
    std::string prompt;
  } cases[] = {
      {1, "one  ", five_lines("PgDn")}, {2, "one  ", five_lines("PgDn")}, {3, "two  ", "PgUp/PgDn"},
      {4, "three", five_lines("PgUp")}, {5, "three", five_lines("PgUp")}, {6, "two  ", "PgUp/PgDn"},
  };
  ASSERT_EQ(keys_.seen.size(), 8u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seen);
    EXPECT_EQ(text_row(keys_.seen[c.seen], 0, 5), c.row);
    EXPECT_EQ(prompt(keys_.seen[c.seen]), c.prompt);
  }
  expect_back_as_before();
}

TEST_F(HelpWindowTest, PagesStopAtTheEndsOfATopicBetweenTwoMultiPageTopics) {
  // Page Down on a topic's last page stays there, Page Up on its first page
  // too: neither runs into the next or the previous topic's pages.
  write_help({{9, "Data", "one\n*P\ntwo\n*E\n"},
              {10, "More", "uno\n*P\ndos\n*P\ntres\n*E\n"},
              {11, "Last", "eins\n*P\nzwei\n*E\n"}});
  define();
  struct Case {
    int category;
    std::vector<Key> keys;
    std::vector<const char*> rows;  // the first row after each key
  } cases[] = {
      {9,
       {kit::kKeyPgDn, kit::kKeyPgDn, kit::kKeyPgDn, kit::kKeyEsc},
       {"one  ", "two  ", "two  ", "two  "}},
      {10,
       {kit::kKeyPgUp, kit::kKeyPgDn, kit::kKeyPgDn, kit::kKeyPgDn, kit::kKeyEsc},
       {"uno  ", "uno  ", "dos  ", "tres ", "tres "}},
      {11,
       {kit::kKeyPgUp, kit::kKeyPgDn, kit::kKeyPgDn, kit::kKeyPgUp, kit::kKeyPgUp, kit::kKeyEsc},
       {"eins ", "eins ", "zwei ", "zwei ", "eins ", "eins "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    keys_.seen.clear();
    kit::help_set_category(c.category);
    keys_.add({kit::kKeyF1});
    for (Key k : c.keys) keys_.add({k});
    keys_.add({kKeyZ});
    EXPECT_EQ(kit::read_key(), kKeyZ);
    ASSERT_GE(keys_.seen.size(), c.rows.size() + 1);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(text_row(keys_.seen[i + 1], 0, 5), c.rows[i]) << "after key " << i;
    }
    // The last page of a topic prompts PgUp only.
    const Seen& last = keys_.seen[c.rows.size()];
    if (c.category != 11) {
      EXPECT_EQ(prompt(last), five_lines("PgUp"));
    }
  }
}

TEST_F(HelpWindowTest, CrossReferencesAreChosenAndFollowed) {
  write_help({{8, "Config", "See ^data^ and ^File^ or ^Dog^.\n*E\n"},
              {9, "Data", "Data help\n*P\nmore\n*E\n"},
              {21, "File", "File help\n*E\n"},
              {30, "Dog", "Woof\n*E\n"}});
  define();
  kit::help_set_category(8);
  // The bar starts on "data"; Right gives "File", 'd' gives "Dog", and 'D' wraps round to "data",
  // as case does not count. Left wraps to "Dog" and Right wraps back to "data", which Enter
  // follows.
  press({kit::kKeyRight, 'd', 'D', kit::kKeyLeft, kit::kKeyRight, kit::kKeyEnter, kit::kKeyEsc});
  ASSERT_EQ(keys_.seen.size(), 9u);
  // Row 2: "See data and File or Dog." from column 1; the bar is where the
  // table says, the other references in their own attribute.
  struct Ref {
    int col;
    int len;
  } refs[] = {{5, 4}, {14, 4}, {22, 3}};
  // The reference under the bar in pictures 1 to 6, the last of them taken as Enter is read.
  const int bar_on[] = {0, 1, 2, 0, 2, 0};
  for (std::size_t i = 0; i < std::size(bar_on); ++i) {
    const kit::Screen& s = keys_.seen[i + 1].screen;
    SCOPED_TRACE(i);
    EXPECT_EQ(s.text(2).substr(1, 25), "See data and File or Dog.");
    EXPECT_EQ(s.attr(2, 1), kText);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < refs[r].len; ++c) {
        EXPECT_EQ(s.attr(2, refs[r].col + c), r == bar_on[i] ? kBar : kXref) << r;
      }
    }
    EXPECT_EQ(prompt(keys_.seen[i + 1]), kNineLines);
  }
  // Enter on "data" shows the topic "Data", page 0 with its own prompt.
  const Seen& data = keys_.seen[7];
  EXPECT_TRUE(data.screen.has(2, 1, "Data help", kText));
  EXPECT_EQ(prompt(data), five_lines("PgDn"));
  expect_back_as_before();
}

TEST_F(HelpWindowTest, UnknownCrossReferenceTellsAndGoesBack) {
  write_help({{8, "Config", "one ^Nowhere^\n*P\ntwo ^Config^\n*E\n"}});
  define();
  kit::help_set_category(8);
  // The 'x' answers the message and is not seen by the page.
  press({kit::kKeyPgDn, kit::kKeyEnter, kit::kKeyEnter, 'x', kit::kKeyEsc});
  ASSERT_EQ(keys_.seen.size(), 7u);
  // Enter on "Config" on page 1 goes to page 0 of Config.
  EXPECT_EQ(text_row(keys_.seen[2], 0, 12), "two Config  ");
  EXPECT_EQ(text_row(keys_.seen[3], 0, 12), "one Nowhere ");
  // Enter on the unknown name: the message, a key, and page 0 again.
  EXPECT_EQ(text_row(keys_.seen[4], 0, 34), "Help category not found:  Nowhere ");
  EXPECT_EQ(text_row(keys_.seen[4], 1, 24), "Press a key to continue.");
  EXPECT_EQ(text_row(keys_.seen[5], 0, 12), "one Nowhere ");
  // Typed-ahead keys are dropped for the message alone, not for turning pages or following
  // references.
  EXPECT_EQ(keys_.drops, 1);
  expect_back_as_before();
}

TEST_F(HelpWindowTest, MessagesWhenThereIsNothingToShow) {
  struct Case {
    const char* what;
    int category;
    std::string file;  // empty: no help file
    std::string message;
  } cases[] = {
      {"no category", 0, build_help_file({{9, "Data", "x\n"}}), "No help category defined."},
      {"no help file", 9, "", "Help file not found:  KELPDAY.HLP"},
      {"unknown category", 42, build_help_file({{9, "Data", "x\n"}}),
       "Help category not found:  42"},
      {"no index line", 9, build_help_file({{9, "Data", "x\n"}}, "*X\n"),
       "Help category not found:  9"},
  };
  define();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keys_.seen.clear();
    keys_.drops = 0;
    if (c.file.empty()) {
      std::remove(dir_.at("KELPDAY.HLP").c_str());
    } else {
      dir_.write("KELPDAY.HLP", c.file);
    }
    kit::help_set_category(c.category);
    press({kit::kKeyEnter});
    ASSERT_EQ(keys_.seen.size(), 3u);
    EXPECT_EQ(text_row(keys_.seen[1], 0, c.message.size() + 1), c.message + " ");
    EXPECT_EQ(text_row(keys_.seen[1], 1, 24), "Press a key to continue.");
    EXPECT_EQ(keys_.seen[1].screen.attr(2, 1), kText);
    EXPECT_EQ(keys_.drops, 1);
    expect_back_as_before();
  }
}

TEST_F(HelpWindowTest, CategoryFromTheStackAndTheSecondKey) {
  write_help({{13, "Move Online Form", "Move help\n*E\n"}});
  define();
  kit::help_set_category(13);
  // The push saves 13 before the current category becomes 0; help then falls back on the saved
  // one.
  ASSERT_EQ(kit::help_push(), 0);
  kit::help_set_category(0);
  press({help_second_key(), kit::kKeyEsc}, help_second_key());
  ASSERT_EQ(keys_.seen.size(), 4u);
  EXPECT_TRUE(keys_.seen[1].screen.has(2, 1, "Move help", kText));
  EXPECT_TRUE(keys_.seen[2].screen == keys_.seen[1].screen);  // inside help it is a plain key
  expect_back_as_before();
  // Showing the pushed category has not made it the current one.
  EXPECT_EQ(kit::help_category(), 0);
}

TEST_F(HelpWindowTest, WithoutTheOpenHookTheWindowKeepsItsFirstPlace) {
  write_help({{9, "Data", std::string(70, 'a') + "\n*P\nb\n*E\n"}});
  define(false);
  kit::help_set_category(9);
  press({kit::kKeyEsc});
  const kit::Screen& s = keys_.seen[1].screen;
  EXPECT_EQ(s.text(3)[8], '\xDA');
  EXPECT_EQ(s.text(3)[71], '\xBF');
  EXPECT_NE(s.text(3).substr(8, 64).find("[ Help ]"), std::string::npos);
  EXPECT_TRUE(s.has(4, 9, std::string(62, 'a'), kText));  // cut at the interior
  EXPECT_EQ(s.text(4)[71], '\xB3');
  EXPECT_EQ(s.text(21).substr(60, 9), five_lines("PgDn"));
  expect_back_as_before();
}

TEST_F(HelpWindowTest, AWindowThatCannotOpenShowsNothing) {
  // A display that reports itself too small, which keeps the help window from opening.
  struct Small : kit::Display {
    void update(const kit::Screen&) override {}
    void bell() override {}
    bool big_enough() const override { return false; }
    int rows() const override { return 24; }
    int cols() const override { return 80; }
  } small;
  write_help({{9, "Data", "x\n"}});
  define();
  kit::help_set_category(9);
  kit::kit_state().display = &small;
  press({});
  // small is local to the test, and the pointer is cleared before the ASSERT below, which could
  // return early.
  kit::kit_state().display = nullptr;
  // The help key and the 'z' were the only reads, so help took no key of its own.
  ASSERT_EQ(keys_.seen.size(), 2u);
  expect_back_as_before();
}

TEST(HelpPagePrompt, NineCharactersOnTheBorder) {
  struct Case {
    int page;
    bool last;
    std::string prompt;
  } cases[] = {{0, true, "========="},
               {0, false, "=====PgDn"},
               {1, false, "PgUp/PgDn"},
               {2, true, "=====PgUp"}};
  for (const Case& c : cases) EXPECT_EQ(help_page_prompt(c.page, c.last, '='), c.prompt) << c.page;
}

}  // namespace
}  // namespace kelpday
