#include "kit/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/cursor.h"
#include "kit/help.h"
#include "kit/input.h"
#include "kit/kit_test_fixture.h"
#include "kit/status.h"
#include "kit/window.h"

namespace kelpday::kit {
namespace {

constexpr Conversion U = Conversion::kUpper, N9 = Conversion::kNumeric, None = Conversion::kNone;

struct FieldLayout {
  int row, col;
  const char* mask;
  Conversion conv;
};

// The Rotate form's fields: names, .BBS Only, type, data, amount.
const std::vector<FieldLayout> kRotate = {{1, 18, "FFFFFFFF", U}, {1, 46, "FFFFFFFF", U},
                                          {1, 71, "Y", U},        {4, 18, "#", N9},
                                          {4, 47, "##", N9},      {4, 69, "###", N9}};
// The Move Online form's: names, .BBS Only, month, day.
const std::vector<FieldLayout> kMove = {{1, 18, "FFFFFFFF", U},
                                        {1, 46, "FFFFFFFF", U},
                                        {1, 71, "Y", U},
                                        {4, 18, "##", N9},
                                        {4, 47, "##", N9}};
// The Delete Offline form's in add mode: month and day without conversion.
const std::vector<FieldLayout> kDeleteAdd = {
    {1, 18, "FFFFFFFF", U}, {1, 71, "Y", U}, {4, 18, "##", None}, {4, 47, "##", None}};

class FormTest : public KitTest {
 protected:
  // Opens the record form window and defines the fields; buffers start with
  // the given texts (edit mode) or anything (add mode).
  void build(const std::vector<FieldLayout>& layouts, bool edit,
             std::vector<std::string> start = {}) {
    window_open(16, 0, 24, 79, 2, 0x74, 0x74);
    buffers = start;
    buffers.resize(layouts.size(), "garbage");
    form = std::make_unique<Form>(0x0e, 0x1e);
    for (std::size_t i = 0; i < layouts.size(); ++i)
      ASSERT_EQ(form->define({.row = layouts[i].row,
                              .col = layouts[i].col,
                              .buffer = &buffers[i],
                              .mask = layouts[i].mask,
                              .conversion = layouts[i].conv,
                              .keep_contents = edit,
                              .help = 12}),
                kOk);
  }
  int run(std::initializer_list<Key> script) {
    keys.add(script);
    return form->run();
  }
  static Key ch(char c) { return bios_char_key(static_cast<unsigned char>(c)); }

  std::vector<std::string> buffers;
  std::unique_ptr<Form> form;
};

TEST_F(FormTest, RotateAddCompletedAtOnce) {
  build(kRotate, false);
  EXPECT_EQ(run({kKeyCtrlEnter}), kOk);
  EXPECT_EQ(buffers, (std::vector<std::string>{"        ", "        ", " ", "0", " 0", "  0"}));
}

TEST_F(FormTest, AddModeNumericFieldStartsWithZeroAndTheCursorInFront) {
  build(kMove, false);
  // The month field on row 4, column 18 of the interior: screen row 21, column 19.
  EXPECT_TRUE(screen().has(21, 19, " 0", 0x0e));
  struct Case {
    std::vector<Key> keys;
    std::string month, day;
  } cases[] = {
      {{ch('5'), kKeyEnter}, " 5", " 0"},         // Enter drops the 0 behind the cursor
      {{ch('5'), kKeyTab}, "50", " 0"},           // Tab keeps it
      {{ch('1'), ch('2'), ch('7')}, "12", "70"},  // a full field moves on to the day
  };
  for (const Case& c : cases) {
    kit_reset();
    kit_state().keys = &keys;
    build(kMove, false);
    keys.add({kKeyCtrlEnd, kKeyShiftTab});  // to the month field
    for (Key k : c.keys) keys.add(k);
    keys.add(kKeyCtrlEnter);
    EXPECT_EQ(form->run(), kOk);
    EXPECT_EQ(buffers[3], c.month);
    EXPECT_EQ(buffers[4], c.day);
  }
}

TEST_F(FormTest, APlainDigitFieldCannotBeLeftHalfFull) {
  build(kDeleteAdd, false);
  EXPECT_TRUE(screen().has(21, 19, "  ", 0x0e)) << "no conversion: starts blank";
  // 5 alone: neither Tab nor Ctrl-Enter leaves the field; Left, 0 and 5
  // give 05, which moves on; the day stays blank.
  keys.add({kKeyTab, kKeyTab, ch('5'), kKeyTab, kKeyCtrlEnter});
  keys.add({kKeyLeft, ch('0'), ch('5'), kKeyCtrlEnter});
  EXPECT_EQ(form->run(), kOk);
  EXPECT_EQ(buffers[2], "05");
  EXPECT_EQ(buffers[3], "  ");
}

TEST_F(FormTest, EditModeFirstKeyRules) {
  struct Case {
    std::vector<Key> keys;
    std::string arg;
  } cases[] = {
      {{ch('7'), kKeyCtrlEnter}, " 7"},                       // a character first blanks the field
      {{kKeyLeft, ch('7'), kKeyTab, kKeyCtrlEnter}, "74"},    // an editing key first keeps it
      {{kKeyLeft, ch('7'), kKeyEnter, kKeyCtrlEnter}, " 7"},  // Enter drops the 4 behind the cursor
      {{ch('x'), kKeyCtrlEnter}, " 0"},                       // refused, but the field is blanked
      {{kKeyF5, ch('3'), kKeyCtrlEnter}, " 3"},               // a key of no use blanks it too
      {{kKeyRight, ch('9'), kKeyCtrlEnter}, "19"},            // Right stops at the last position
      {{kKeyEnter, kKeyCtrlEnter}, "14"},                     // Enter at once keeps the value
  };
  for (const Case& c : cases) {
    kit_reset();
    kit_state().keys = &keys;
    build(kRotate, true, {"abc", "def", "Y", "1", "14", "3"});
    keys.add({kKeyTab, kKeyTab, kKeyTab, kKeyTab});  // to Rotation Data
    for (Key k : c.keys) keys.add(k);
    EXPECT_EQ(form->run(), kOk);
    EXPECT_EQ(buffers[4], c.arg);
    EXPECT_EQ(buffers[0], "abc     ") << "a name in lower case is shown as it stands";
  }
}

class WatchedKeys : public ScriptedKeys {
 public:
  Event next() override {
    if (before) before();
    return ScriptedKeys::next();
  }
  std::function<void()> before;
};

TEST_F(FormTest, EditModeCursorEntersAfterTheText) {
  WatchedKeys watched;
  kit_state().keys = &watched;
  build(kRotate, true, {"AB", "12345678", "Y", "1", "14", "3"});
  std::vector<int> cols;
  watched.before = [&] { cols.push_back(cursor_get().col); };
  watched.add({kKeyTab, kKeyTab, kKeyTab, kKeyTab, kKeyCtrlEnter});
  cursor_hide();
  EXPECT_EQ(form->run(), kOk);
  // Interior column 1: after "AB" (19 + 2), on the 8th name character
  // (47 + 7), on the Y, on the 1, on the 4 of 14.
  EXPECT_EQ(cols, (std::vector<int>{21, 54, 72, 19, 49}));
  EXPECT_FALSE(cursor_visible()) << "hidden again as before the form";
}

TEST_F(FormTest, EscRestoresEveryField) {
  build(kMove, true, {"NEWS", "news2", "N", "3", "7"});
  Screen before = screen();
  keys.add({ch('x'), ch('y'), kKeyTab, kKeyTab, ch('y'), kKeyTab, ch('1'), ch('1')});
  keys.add(kKeyEsc);
  EXPECT_EQ(form->run(), kEscape);
  EXPECT_EQ(buffers, (std::vector<std::string>{"NEWS", "news2", "N", "3", "7"}));
  EXPECT_EQ(form->text(3), " 3");
  EXPECT_EQ(screen().cells(), before.cells());
}

TEST_F(FormTest, EscDoesNothingWhileTheSwitchIsOff) {
  build(kMove, false);
  set_esc_enabled(false);
  EXPECT_EQ(run({kKeyEsc, ch('A'), kKeyCtrlEnter}), kOk);
  EXPECT_EQ(buffers[0], "A       ");
}

TEST_F(FormTest, NamesRefuseWildcardsAndAreRaised) {
  build(kRotate, false);
  keys.add_text("n*e?w.s-1");
  keys.add(kKeyCtrlEnter);
  EXPECT_EQ(form->run(), kOk);
  EXPECT_EQ(buffers[0], "NEW.S-1 ");
}

TEST_F(FormTest, YesNoFieldIsRaised) {
  build(kRotate, false);
  EXPECT_EQ(run({kKeyTab, kKeyTab, ch('x'), ch('y'), kKeyCtrlEnter}), kOk);
  EXPECT_EQ(buffers[2], "Y");
}

TEST_F(FormTest, TypingIntoTheLastPositionOfTheLastField) {
  // A numeric last field goes back to its first position; a plain one stays.
  build(kRotate, false);
  EXPECT_EQ(run({kKeyCtrlEnd, ch('1'), ch('2'), ch('3'), ch('4'), kKeyCtrlEnter}), kOk);
  EXPECT_EQ(buffers[5], "423");
  kit_reset();
  kit_state().keys = &keys;
  build(kDeleteAdd, false);
  EXPECT_EQ(run({kKeyCtrlEnd, ch('1'), ch('2'), ch('3'), kKeyCtrlEnter}), kOk);
  EXPECT_EQ(buffers[3], "13");
}

TEST_F(FormTest, FieldNavigation) {
  build(kRotate, false);
  // Shift-Tab from the first field wraps to Amount; Up goes to the nearest
  // field above (.BBS Only, column 71), where N fills the field and moves on
  // to Rotation Type; Down finds nothing below it; Ctrl-Home goes to the
  // first field, and Down from there to Rotation Type.
  keys.add({kKeyShiftTab, ch('1'), kKeyUp, ch('n'), kKeyDown, kKeyCtrlHome, ch('A')});
  keys.add({kKeyDown, ch('2'), kKeyCtrlEnter});
  EXPECT_EQ(form->run(), kOk);
  EXPECT_EQ(buffers[5], " 10") << "typed at the first position over the 0, then aligned";
  EXPECT_EQ(buffers[2], "N");
  EXPECT_EQ(buffers[0], "A       ");
  EXPECT_EQ(buffers[3], "2") << "Down from column 18 goes to Rotation Type";
}

TEST_F(FormTest, EditingKeys) {
  build(kRotate, true, {"ABCDEF", "", "", "", "", ""});
  // Home, Del removes A; End, Backspace removes F; Ins inserts X in front.
  EXPECT_EQ(
      run({kKeyHome, kKeyDel, kKeyEnd, kKeyBackspace, kKeyHome, kKeyIns, ch('x'), kKeyCtrlEnter}),
      kOk);
  EXPECT_EQ(buffers[0], "XBCDE   ");
}

TEST_F(FormTest, FieldsAtRestAndBeingEdited) {
  WatchedKeys watched;
  kit_state().keys = &watched;
  build(kRotate, false);
  std::vector<std::uint8_t> name_attrs, type_attrs;
  watched.before = [&] {
    name_attrs.push_back(screen().attr(18, 19));
    type_attrs.push_back(screen().attr(21, 19));
  };
  watched.add({kKeyCtrlEnd, kKeyShiftTab, kKeyShiftTab, kKeyCtrlEnter});
  form->run();
  EXPECT_EQ(name_attrs, (std::vector<std::uint8_t>{0x1e, 0x0e, 0x0e, 0x0e}));
  EXPECT_EQ(type_attrs, (std::vector<std::uint8_t>{0x0e, 0x0e, 0x0e, 0x1e}));
  EXPECT_EQ(screen().attr(21, 19), 0x0e) << "all at rest after the run";
}

TEST_F(FormTest, HelpCategoryOfTheFieldAndF1) {
  build(kMove, false);
  std::vector<int> shown;
  help_define({.hot_key = kKeyF1});
  set_help_display([&] { shown.push_back(help_category()); });
  help_set_category(9);
  EXPECT_EQ(run({kKeyF1, kKeyCtrlEnter}), kOk);
  EXPECT_EQ(shown, std::vector<int>{12});
}

TEST_F(FormTest, CheckActionKeepsTheCursorInTheField) {
  window_open(16, 0, 24, 79, 2, 0x74, 0x74);
  std::string a, b;
  Form f(0x0e, 0x1e);
  int calls = 0;
  f.define({.row = 0, .col = 0, .buffer = &a, .mask = "FFF", .check = [&](const std::string& t) {
              ++calls;
              return t == "BAD" ? 2 : 0;
            }});
  f.define({.row = 0, .col = 10, .buffer = &b, .mask = "FFF"});
  keys.add_text("BAD");  // the full field tries to move on; the check refuses
  keys.add(ch('!'));     // lands on position 2 (1-based), typed over A
  keys.add({kKeyTab, ch('z'), kKeyEnter});
  EXPECT_EQ(f.run(), kOk);
  EXPECT_EQ(a, "B!D");
  EXPECT_EQ(b, "z  ");
  EXPECT_EQ(calls, 2);
}

TEST_F(FormTest, RunAgainFromAChosenFieldAndPosition) {
  // Completed once, run again with the cursor on field 1 at position 2: the
  // texts stay; a field that keeps its contents is blanked by a first
  // character as on entry, one that does not is typed over there.
  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edit" : "add");
    kit_reset();
    kit_state().keys = &keys;
    build(kMove, edit, {"NEWS", "XMAS", "Y", "12", "25"});
    keys.add_text("NEWS\tXMAS");
    EXPECT_EQ(run({kKeyCtrlEnter}), kOk);
    keys.add({ch('O'), kKeyCtrlEnter});
    EXPECT_EQ(form->run(1, 2), kOk);
    EXPECT_EQ(buffers[0], "NEWS    ");
    EXPECT_EQ(buffers[1], edit ? "O       " : "XMOS    ");
    // Out of range: the first field.
    keys.add({kKeyEnd, ch('!'), kKeyCtrlEnter});
    EXPECT_EQ(form->run(99), kOk);
    EXPECT_EQ(buffers[0], "NEWS!   ");
  }
}

TEST_F(FormTest, DefineRefusesFieldsOutsideTheWindow) {
  window_open(16, 0, 24, 79, 2, 0x74, 0x74);
  std::string s;
  Form f(0x0e, 0x1e);
  EXPECT_EQ(f.define({.row = 0, .col = 75, .buffer = &s, .mask = "FFFF"}), kBadCoords);
  EXPECT_EQ(f.define({.row = 7, .col = 0, .buffer = &s, .mask = "F"}), kBadCoords);
  EXPECT_EQ(f.define({.row = 0, .col = 0, .buffer = nullptr, .mask = "F"}), kBadCoords);
  EXPECT_EQ(f.run(), kNoFields);
}

}  // namespace
}  // namespace kelpday::kit
