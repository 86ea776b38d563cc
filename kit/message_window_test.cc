#include "kit/message_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "kit/key_source.h"
#include "kit/keys.h"
#include "kit/kit_test_fixture.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

// Keys with checks between them: a check runs when the next key is read,
// that is while the window waits.
class KeysAndChecks : public KeySource {
 public:
  void add(Key k) { entries_.push_back({k, {}}); }
  // The key 0 is only a filler: next() tells a check from a key by whether the function is set.
  void then(std::function<void()> check) { entries_.push_back({0, std::move(check)}); }
  bool done() const { return entries_.empty(); }
  Event next() override {
    while (!entries_.empty() && entries_.front().check) {
      // The check is moved out and its entry popped before it runs, so the queue may change while
      // it does.
      auto check = std::move(entries_.front().check);
      entries_.pop_front();
      check();
    }
    if (entries_.empty()) throw ScriptEnded();
    const Key k = entries_.front().key;
    entries_.pop_front();
    return {.key = k};
  }
  // The whole script is queued before the window opens, so dropping keys here would lose it.
  void drop_typed_ahead() override {}

 private:
  struct Entry {
    Key key;
    std::function<void()> check;
  };
  std::deque<Entry> entries_;
};

class MessageWindowTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    // Set after the base SetUp, so that nothing done there can replace it.
    kit_state().keys = &keys_;
  }
  std::string row(int r) const { return screen().text(r); }
  bool shows(std::string_view text) const {
    for (int r = 0; r < kRows; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
  KeysAndChecks keys_;
};

TEST(WrapLine, BreaksAtBlanksAndIndentsTheRest) {
  const struct {
    std::string line;
    std::size_t width;
    std::vector<std::string> rows;
  } cases[] = {
      {"short", 10, {"short"}},
      {"", 10, {""}},
      {"exactly10!", 10, {"exactly10!"}},
      {"one two three four", 10, {"one two", "    three", "    four"}},
      {"abcdefghijklmno", 10, {"abcdefghij", "    klmno"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrap_line(c.line, c.width), c.rows) << c.line;
  }
}

// The width is 21 + 4 = 25, so left is (80 - 25) / 2 = 27; the text starts two columns further in,
// at 29, past the border and a blank.
TEST_F(MessageWindowTest, OneLineCentredUntilEnterOrEsc) {
  for (const Key close : {kKeyEnter, kKeyEsc}) {
    const Screen::Cells before = screen().cells();
    keys_.then([&] {
      const Window* w = window_info();
      ASSERT_NE(w, nullptr);
      // 21 characters and a blank each side: 25 columns with the border.
      EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(11, 27, 13, 51));
      EXPECT_TRUE(w->shadow);
      EXPECT_EQ(row(12).substr(29, 21), "7 records carried out");
      EXPECT_NE(row(11).find("[ Rotate ]"), std::string::npos);
    });
    keys_.add(close);
    show_message("[ Rotate ]", {"7 records carried out"});
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(screen().cells(), before);
  }
}

TEST_F(MessageWindowTest, LongListScrolls) {
  // One heading and 30 failures make 31 rows. With 19 in view the last first row is 31 - 19 = 12,
  // which holds "failure 11".
  std::vector<std::string> lines = {"3 records carried out, 30 failed:"};
  for (int i = 0; i < 30; ++i) lines.push_back("failure " + std::to_string(i));
  // 19 rows show at a time, rows 3-21 of the screen; the window is as wide
  // as the hint on its bottom border (47 columns), from column 16.
  const auto first_shown = [this] { return row(3).substr(18, 12); };
  keys_.then([&] {
    EXPECT_EQ(first_shown(), "3 records ca");
    EXPECT_NE(row(22).find("scroll"), std::string::npos);
  });
  keys_.add(kKeyDown);
  keys_.then([&] { EXPECT_EQ(first_shown(), "failure 0   "); });
  keys_.add(kKeyEnd);
  keys_.then([&] {
    EXPECT_EQ(first_shown(), "failure 11  ");
    EXPECT_NE(row(21).find("failure 29"), std::string::npos);
  });
  keys_.add(kKeyPgDn);  // at the end already
  keys_.then([&] { EXPECT_EQ(first_shown(), "failure 11  "); });
  // 12 - 19 = -7 is clamped to 0, so one Page Up is enough to reach the heading.
  keys_.add(kKeyPgUp);
  keys_.then([&] { EXPECT_EQ(first_shown(), "3 records ca"); });
  keys_.add(kKeyEsc);
  show_message("[ Rotate ]", lines);
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(window_count(), 0);
}

}  // namespace
}  // namespace kelpday::kit
