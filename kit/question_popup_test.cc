/*
 * Runs question_popup on queued keys and checks the answer, the bells, the restored screen and
 * cursor, and the box itself. The box is gone once the call returns, so the second test reads the
 * screen from inside a key source.
 */
#include "kit/question_popup.h"

#include <gtest/gtest.h>

#include "kit/cursor.h"
#include "kit/kit_test_fixture.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

using QuestionPopupTest = KitTest;

TEST_F(QuestionPopupTest, OnlyYAnswersYes) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    bool yes;
    int bells;  // the question's own, and one for each key that is no answer
  } cases[] = {
      {"y", {bios_char_key('y')}, true, 1},
      {"Y", {bios_char_key('Y')}, true, 1},
      {"n", {bios_char_key('n')}, false, 1},
      {"N", {bios_char_key('N')}, false, 1},
      {"Esc", {kKeyEsc}, false, 1},
      {"a stray Enter asks on", {kKeyEnter, kKeyGreyEnter, bios_char_key('y')}, true, 3},
      {"other letters ask on", {bios_char_key('d'), bios_char_key(' '), kKeyEsc}, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with no bells and no windows left from the last; the key source has to be
    // set again after it.
    kit_reset();
    kit_state().keys = &keys;
    window_open(0, 0, 24, 79, 5, 0x71, 0x71);
    const Screen before = screen();
    cursor_set(10, 5);
    // If this key were not dropped, it would answer yes in every case, and the cases that expect
    // no would fail.
    keys.add_ahead(bios_char_key('y'));  // typed before the question: dropped
    for (const Key k : c.keys) keys.add(k);
    EXPECT_EQ(question_popup("Delete record 003 WELCOME? (Y/N)"), c.yes);
    EXPECT_EQ(keys.remaining(), 0u);
    EXPECT_EQ(kit_state().bells, c.bells);
    EXPECT_EQ(screen().cells(), before.cells()) << "the box is gone";
    EXPECT_EQ(cursor_get().row, 10);
    EXPECT_EQ(cursor_get().col, 5);
  }
}

TEST_F(QuestionPopupTest, BoxNearTheCursor) {
  cursor_set(10, 5);
  std::vector<std::string> rows;
  keys.add(bios_char_key('n'));
  // What the screen holds when the answer is read: the renderer's last
  // update before the wait.
  struct Peek : KeySource {
    KeySource* inner;
    std::vector<std::string>* rows;
    const Screen* screen;
    Event next() override {
      // The cursor at 10, 5 puts the box on rows 12-14 from column 5; 32 characters, two blanks
      // and two borders make 36 columns.
      for (int r = 12; r <= 14; ++r) rows->push_back(screen->text(r).substr(5, 36));
      return inner->next();
    }
    // Passed on, so the popup's drop acts on the real queue as it would without Peek.
    void drop_typed_ahead() override { inner->drop_typed_ahead(); }
  } peek;
  peek.inner = &keys;
  peek.rows = &rows;
  peek.screen = &kit_state().screen;
  kit_state().keys = &peek;
  EXPECT_FALSE(question_popup("Delete record 003 WELCOME? (Y/N)"));
  // Three rows are added for each read, so this also shows that one key was enough.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "\xb3 Delete record 003 WELCOME? (Y/N) \xb3");
  EXPECT_NE(rows[0].find("[ Question ]"), std::string::npos) << rows[0];
  EXPECT_EQ(rows[2].front(), '\xc0');
  EXPECT_EQ(rows[2].back(), '\xd9');
}

}  // namespace
}  // namespace kelpday::kit
