// View log through the real terminal: the log in its window, paged.
#include "tests/manager/manager_session.h"

namespace kelpday::testing {
namespace {

class ViewerTerminalTest : public ManagerSession {
 protected:
  void open_log(const std::string& log) {
    configure();
    dir_.write("KELPDAY.LOG", log);
    start();
    step("fv", "[ KELPDAY Log File ]");
  }
};

std::string numbered(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

TEST_F(ViewerTerminalTest, PagesOfTheLog) {
  struct Step {
    const char* key;
    const char* first;  // on the window's first row
    const char* last;   // on its last row
  };
  struct Case {
    int lines;
    std::vector<Step> steps;
  } cases[] = {
      {19, {{keys::kEnd, "line 1", "line 19"}, {keys::kPgDn, "line 1", "line 19"}}},
      {20, {{keys::kEnd, "line 2", "line 20"}, {keys::kPgUp, "line 1", "line 19"}}},
      {50,
       {{keys::kPgDn, "line 20", "line 38"},
        {keys::kPgDn, "line 32", "line 50"},
        {keys::kUp, "line 31", "line 49"},
        {keys::kHome, "line 1", "line 19"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    open_log(numbered(c.lines));
    EXPECT_EQ(shown(0), "line 1");
    for (const Step& s : c.steps) {
      press(s.key);
      EXPECT_EQ(shown(0), s.first);
      EXPECT_EQ(shown(18), s.last);
    }
    press(keys::kEsc);
    EXPECT_TRUE(t_->wait_for_no_text("[ KELPDAY Log File ]"));
    press(keys::kEsc);
    press(keys::kEsc);
    expect_clean_exit(0);
  }
}

TEST_F(ViewerTerminalTest, LongLinesAndAnEmptyLog) {
  // The 100 a's give one row, cut at 78. The 200 b's give two, of 78 and 73, which agrees with a
  // first piece of 127 characters cut to 78 and the remaining 73 shown below.
  open_log(std::string(100, 'a') + "\r\n" + std::string(200, 'b') + "\r\n");
  EXPECT_EQ(shown(0), std::string(78, 'a'));
  EXPECT_EQ(text(3, 79, 1), "\u2551");  // the border right after it
  EXPECT_EQ(shown(1), std::string(78, 'b'));
  EXPECT_EQ(shown(2), std::string(73, 'b'));
  EXPECT_EQ(shown(3), "");
  press(keys::kEsc);
  t_->send(keys::kEsc);
  t_->send(keys::kEsc);
  expect_clean_exit(0);

  // An empty log still opens the window, unlike a missing one.
  open_log("");
  for (int r = 0; r < 19; ++r) EXPECT_EQ(shown(r), "") << r;
  press(keys::kEsc);
  t_->send(keys::kEsc);
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

TEST_F(ViewerTerminalTest, NoLogYet) {
  configure();
  start();
  step("fv", "No log yet");
  EXPECT_EQ(t_->screen_text().find("Error"), std::string::npos) << t_->screen_text();
  t_->send(keys::kEnter);
  ASSERT_TRUE(t_->wait_for_no_text("No log yet"));
  t_->settle();
  t_->send(keys::kEsc);
  t_->send(keys::kEsc);
  expect_clean_exit(0);
}

}  // namespace
}  // namespace kelpday::testing
