#include "manager/record_forms.h"

#include <gtest/gtest.h>

#include <tuple>

#include "kit/cp437.h"
#include "kit/display.h"
#include "kit/help.h"
#include "kit/window.h"
#include "manager/record_fixture.h"

namespace kelpday {
namespace {

using kit::kKeyCtrlEnter;
using kit::kKeyEnter;
using kit::kKeyEsc;
using kit::kKeyLeft;
using kit::kKeyTab;
using testing::make_record;
using testing::same_bytes;

// The form window's interior starts at screen row 17, column 1.
constexpr int kTop = 17;
constexpr int kLeft = 1;

std::string utf8_of(const std::string& cp437) {
  std::string out;
  for (unsigned char c : cp437) kit::append_utf8(out, c < 0x80 ? c : kit::cp437_to_unicode(c));
  return out;
}

// Keys written as text: \t Tab, ~ Shift-Tab, \r Enter, ^ Ctrl-Enter, < Left,
// ! Esc, [ Ctrl-Home, ] Ctrl-End, anything else the character.
void add_keys(testing::KeysAndChecks& keys, std::string_view text) {
  for (char ch : text) {
    switch (ch) {
      case '\t':
        keys.add(kKeyTab);
        break;
      case '\r':
        keys.add(kKeyEnter);
        break;
      case '^':
        keys.add(kKeyCtrlEnter);
        break;
      case '<':
        keys.add(kKeyLeft);
        break;
      case '~':
        keys.add(kit::kKeyShiftTab);
        break;
      case '!':
        keys.add(kKeyEsc);
        break;
      case '[':
        keys.add(kit::kKeyCtrlHome);
        break;
      case ']':
        keys.add(kit::kKeyCtrlEnd);
        break;
      default:
        keys.add(kit::bios_char_key(static_cast<unsigned char>(ch)));
    }
  }
}

class RecordFormTest : public testing::RecordScreenTest {
 protected:
  // The text of a field on the screen: interior row and column, width.
  static std::string field(int row, int col, int width) {
    return screen_row(kTop + row).substr(kLeft + col, width);
  }
  static std::pair<int, int> cursor() {
    const kit::Cursor& c = kit::kit_state().screen.cursor();
    return {c.row - kTop, c.col - kLeft};
  }
  // Runs a form on a record and returns what the form left in the buffer.
  ScheduleRecord run(std::uint16_t kind, FormMode mode, ScheduleRecord start) {
    current_record = start;
    current_record.kind = kind;
    EXPECT_TRUE(run_record_form(kind, mode));
    EXPECT_TRUE(keys_.done()) << "keys left over";
    return current_record;
  }
};

TEST_F(RecordFormTest, TemplatesAreReproducedExactly) {
  const std::string names =
      "                ┌──────────┐                ┌──────────┐             ┌───┐\n"
      " Spitfire Name: │          │  KELPDAY Name: │          │  .BBS Only: │   │\n"
      "                └──────────┘                └──────────┘             └───┘\n";
  const std::string dates =
      "                ┌────┐                       ┌────┐\n"
      " Month to Move: │    │          Day to Move: │    │";
  const std::string dates_end = "\n                └────┘                       └────┘";
  EXPECT_EQ(utf8_of(record_form_template(1)),
            names +
                "                ┌───┐                        ┌────┐                ┌─────┐\n"
                " Rotation Type: │   │         Rotation Data: │    │        Amount: │     │\n"
                "                └───┘                        └────┘                └─────┘");
  EXPECT_EQ(utf8_of(record_form_template(2)),
            names + dates + "       Move Online Record" + dates_end);
  EXPECT_EQ(utf8_of(record_form_template(3)),
            names + dates + "       Copy Online Record" + dates_end);
  EXPECT_EQ(utf8_of(record_form_template(4)),
            "                ┌──────────┐                                         ┌───┐\n"
            " Spitfire Name: │          │                              .BBS Only: │   │\n"
            "                └──────────┘                                         └───┘\n" +
                dates + "    Delete Offline Record" + dates_end);
  EXPECT_EQ(record_form_template(0), "");
  EXPECT_EQ(record_form_template(5), "");
}

TEST_F(RecordFormTest, WindowTemplateFieldsAndHelpOfEachForm) {
  struct Case {
    std::uint16_t kind;
    int help;
    std::vector<std::pair<int, int>> fields;  // interior (row, column)
  } cases[] = {
      {1, 12, {{1, 18}, {1, 46}, {1, 71}, {4, 18}, {4, 47}, {4, 69}}},
      {2, 13, {{1, 18}, {1, 46}, {1, 71}, {4, 18}, {4, 47}}},
      {3, 14, {{1, 18}, {1, 46}, {1, 71}, {4, 18}, {4, 47}}},
      {4, 15, {{1, 18}, {1, 71}, {4, 18}, {4, 47}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    kit::help_set_category(17);
    keys_.then([&] {
      EXPECT_EQ(kit::help_category(), c.help);
      const kit::Window* w = kit::window_info();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right, w->border),
                std::make_tuple(16, 0, 24, 79, 2));
      EXPECT_EQ(w->border_attr, 0x74);
      EXPECT_EQ(w->attr, 0x74);
      EXPECT_FALSE(w->shadow);
      // Rows 0, 2, 3 and 5 hold no field.
      const std::vector<std::string> lines = testing::lines_of(record_form_template(c.kind));
      ASSERT_EQ(lines.size(), 6u);
      for (int row : {0, 2, 3, 5}) {
        EXPECT_EQ(screen_row(kTop + row).substr(kLeft, lines[row].size()), lines[row]) << row;
      }
      EXPECT_EQ(screen_row(kTop + 1).substr(kLeft, 16), " Spitfire Name: ");
      EXPECT_EQ(attr(kTop + 1, kLeft + 1), 0x74);
      // The first field is being edited, the others rest.
      for (std::size_t i = 0; i < c.fields.size(); ++i) {
        auto [row, col] = c.fields[i];
        EXPECT_EQ(attr(kTop + row, kLeft + col), i == 0 ? 0x1e : 0x0e) << "field " << i;
      }
      EXPECT_EQ(cursor(), std::make_pair(1, 18));
    });
    keys_.add(kKeyEsc);
    run(c.kind, FormMode::kAdd, {});
    EXPECT_EQ(form_cancelled, 1);
    EXPECT_EQ(kit::help_category(), 17);
    EXPECT_EQ(kit::window_count(), 0);
  }
}

TEST_F(RecordFormTest, RotateAddCompletedWithTheNamesAlone) {
  ScheduleRecord start = make_record(1, "OLD", "OLDER");
  start.rotation_mode = 2;
  start.rotation_arg = 3;
  start.file_count = 4;
  start.next_index = 5;
  start.last_run_or_month = 777;
  start.day = 9;
  add_keys(keys_, "a\tb^");
  ScheduleRecord r = run(1, FormMode::kAdd, start);
  EXPECT_EQ(form_cancelled, 0);
  EXPECT_EQ(name_text(r.display_name), "A       ");
  EXPECT_EQ(name_text(r.source_name), "B       ");
  EXPECT_EQ(r.bbs_only, 1);
  EXPECT_EQ(r.rotation_mode, 0);
  EXPECT_EQ(r.rotation_arg, 0);
  EXPECT_EQ(r.file_count, 0);
  EXPECT_EQ(r.next_index, 0);
  // Fields the form has none for are left alone.
  EXPECT_EQ(r.last_run_or_month, 777);
  EXPECT_EQ(r.day, 9);
  EXPECT_EQ(r.kind, 1);
}

TEST_F(RecordFormTest, DeleteOfflineAddTakesTheDateAsTyped) {
  ScheduleRecord start;
  start.last_run_or_month = 3;
  start.day = 7;
  // The date fields start blank, without a 0.
  add_keys(keys_, "N\t\t");
  keys_.then([&] {
    EXPECT_EQ(field(4, 18, 2), "  ");
    EXPECT_EQ(field(4, 47, 2), "  ");
  });
  // "5" alone cannot be left: the cursor goes to the blank that fails.
  add_keys(keys_, "5\r");
  keys_.then([&] {
    EXPECT_EQ(attr(kTop + 4, kLeft + 18), 0x1e);
    EXPECT_EQ(cursor(), std::make_pair(4, 19));
    EXPECT_EQ(field(4, 18, 2), "5 ");
  });
  add_keys(keys_, "^");
  keys_.then([&] { EXPECT_EQ(cursor(), std::make_pair(4, 19)); });
  // "05" fills the field and moves on to the day field, left blank.
  add_keys(keys_, "<05");
  keys_.then([&] {
    EXPECT_EQ(attr(kTop + 4, kLeft + 47), 0x1e);
    EXPECT_EQ(field(4, 18, 2), "05");
  });
  add_keys(keys_, "09^");
  ScheduleRecord r = run(4, FormMode::kAdd, start);
  EXPECT_EQ(form_cancelled, 0);
  EXPECT_EQ(r.last_run_or_month, 5);
  EXPECT_EQ(r.day, 9);

  // Left blank, both keep what the buffer held.
  add_keys(keys_, "N^");
  r = run(4, FormMode::kAdd, start);
  EXPECT_EQ(r.last_run_or_month, 3);
  EXPECT_EQ(r.day, 7);
}

TEST_F(RecordFormTest, MoveOnlineAddMonthField) {
  struct Case {
    const char* typed;
    std::uint16_t month;  // 0: refused on completion
  } cases[] = {
      {"5\r", 5},             // Enter drops the 0 behind the cursor
      {"5\t", 0},             // Tab keeps it: 50 is no month
      {"12", 12},             // filled: on to the day field
      {"13", 0},  {"\r", 0},  // 0 is no month either
  };
  // Whatever the month holds, the cursor goes on to the day field.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    add_keys(keys_, "N\tS\t\t");
    keys_.then([&] {
      EXPECT_EQ(field(4, 18, 2), " 0");
      EXPECT_EQ(field(4, 47, 2), " 0");
      EXPECT_EQ(cursor(), std::make_pair(4, 18));
    });
    add_keys(keys_, c.typed);
    keys_.then([&] {
      EXPECT_FALSE(shows("Month must be 1 to 12"));
      EXPECT_EQ(cursor(), std::make_pair(4, 47)) << "not on the day field";
    });
    add_keys(keys_, "25^");
    if (c.month == 0) {
      keys_.then([&] { EXPECT_TRUE(shows("Month must be 1 to 12")); });
      add_keys(keys_, "\r");  // the popup's key
      keys_.then([&] { EXPECT_EQ(cursor(), std::make_pair(4, 18)) << "back on the month field"; });
      add_keys(keys_, "!");
      run(2, FormMode::kAdd, {});
      EXPECT_EQ(form_cancelled, 1);
      continue;
    }
    ScheduleRecord r = run(2, FormMode::kAdd, {});
    EXPECT_EQ(r.last_run_or_month, c.month);
    EXPECT_EQ(r.day, 25);
  }
}

TEST_F(RecordFormTest, EditModeRotationData) {
  struct Case {
    const char* what;
    const char* typed;  // in the Rotation Data field
    std::uint16_t arg;
  } cases[] = {
      {"7 replaces", "7^", 7}, {"Left 7 Tab", "<7\t^", 74}, {"Left 7 Enter", "<7\r^", 7},
      {"untouched", "^", 14},  {"Tab through", "\t^", 14},  {"Enter through", "\r^", 14},
  };
  ScheduleRecord start = make_record(1, "WELCOME", "WELC");
  start.rotation_mode = 1;
  start.rotation_arg = 14;
  start.file_count = 3;
  start.next_index = 2;
  start.last_run_or_month = 12345;
  start.bbs_only = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    add_keys(keys_, "\t\t\t\t");
    keys_.then([&] {
      EXPECT_EQ(field(4, 47, 2), "14");
      EXPECT_EQ(cursor(), std::make_pair(4, 48));  // on the 4
    });
    add_keys(keys_, c.typed);
    ScheduleRecord r = run(1, FormMode::kEdit, start);
    EXPECT_EQ(form_cancelled, 0);
    ScheduleRecord expected = start;
    expected.rotation_arg = c.arg;
    EXPECT_TRUE(same_bytes(r, expected));
  }
}

TEST_F(RecordFormTest, EnterThroughAnEditedRecordChangesNothing) {
  ScheduleRecord start = make_record(2, "NEWS", "XMAS");
  start.last_run_or_month = 12;
  start.day = 7;
  add_keys(keys_, "\r\r\r\r\r");
  ScheduleRecord r = run(2, FormMode::kEdit, start);
  EXPECT_EQ(form_cancelled, 0);
  EXPECT_TRUE(same_bytes(r, start));
}

TEST_F(RecordFormTest, BbsOnlyInEachForm) {
  struct Case {
    std::uint16_t kind;
    FormMode mode;
    std::uint16_t start;
    const char* typed;
    const char* shown;
    std::uint16_t stored;
  } cases[] = {
      {1, FormMode::kAdd, 0, "", " ", 1},   {2, FormMode::kAdd, 0, "", " ", 1},
      {3, FormMode::kAdd, 0, "", " ", 1},   {4, FormMode::kAdd, 0, "", " ", 1},
      {1, FormMode::kAdd, 1, "n", "N", 0},  {2, FormMode::kAdd, 1, "n", "N", 0},
      {3, FormMode::kAdd, 1, "n", "N", 0},  {4, FormMode::kAdd, 1, "n", "N", 0},
      {1, FormMode::kAdd, 0, "y", "Y", 1},  {4, FormMode::kAdd, 0, "x", " ", 1},
      {1, FormMode::kEdit, 0, " ", " ", 1}, {2, FormMode::kEdit, 0, " ", " ", 1},
      {3, FormMode::kEdit, 0, " ", " ", 1}, {4, FormMode::kEdit, 1, " ", " ", 0},
      {4, FormMode::kEdit, 0, "y", "Y", 1}, {1, FormMode::kEdit, 1, "n", "N", 0},
      {2, FormMode::kEdit, 0, "", "N", 0},  {4, FormMode::kEdit, 1, "", "Y", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "kind " << c.kind << " edit " << (c.mode == FormMode::kEdit) << " typed '"
                 << c.typed << "'");
    ScheduleRecord start = make_record(c.kind, "A", "B");
    start.bbs_only = c.start;
    // Add mode starts with blank names, which cannot be left blank.
    if (c.mode == FormMode::kAdd) {
      add_keys(keys_, c.kind == 4 ? "A\t" : "A\tB\t");
    } else {
      add_keys(keys_, c.kind == 4 ? "\t" : "\t\t");
    }
    add_keys(keys_, c.typed);
    keys_.then([&] { EXPECT_EQ(field(1, 71, 1), c.shown); });
    // A typed answer moves on to the month, which must then be a real date.
    if (c.kind != 1 && *c.typed != '\0') add_keys(keys_, "1225");
    add_keys(keys_, "^");
    ScheduleRecord r = run(c.kind, c.mode, start);
    EXPECT_EQ(r.bbs_only, c.stored);
  }
}

TEST_F(RecordFormTest, AnyNonzeroBbsOnlyIsYesAndKeptUntouched) {
  // A DOS program may have written any nonzero value where this one writes 1.
  for (std::uint16_t kind = 1; kind <= 4; ++kind) {
    for (std::uint16_t flag : {2, 0x8000, 0xFFFF}) {
      SCOPED_TRACE(::testing::Message() << "kind " << kind << " flag " << flag);
      ScheduleRecord start = make_record(kind, "A", "B");
      start.bbs_only = flag;
      keys_.then([&] { EXPECT_EQ(field(1, 71, 1), "Y"); });
      add_keys(keys_, "^");
      EXPECT_EQ(run(kind, FormMode::kEdit, start).bbs_only, flag);
    }
  }
}

TEST_F(RecordFormTest, NamesInAddAndEditMode) {
  // Raised as typed, * and ? refused, inner blanks and - _ kept; add mode
  // keeps the blanks that fill the field.
  add_keys(keys_, "a*b?-c d_");
  keys_.then([&] { EXPECT_EQ(field(1, 18, 8), "AB-C D_ "); });
  add_keys(keys_, "^");
  ScheduleRecord r = run(4, FormMode::kAdd, {});
  EXPECT_EQ(name_text(r.display_name), "AB-C D_ ");

  // Edit mode shows a lower-case name as it stands and stores it raised and
  // trimmed.
  keys_.then([&] {
    EXPECT_EQ(field(1, 18, 8), "news    ");
    EXPECT_EQ(field(1, 46, 8), "xmas    ");
  });
  add_keys(keys_, "^");
  r = run(3, FormMode::kEdit, make_record(3, "news", "xmas    "));
  EXPECT_EQ(name_text(r.display_name), "NEWS");
  EXPECT_EQ(name_text(r.source_name), "XMAS");
}

TEST_F(RecordFormTest, NamesThatCannotNameAFileAreRefusedWithAMessage) {
  struct Case {
    std::uint16_t kind;
    FormMode mode;
    int field_col;      // the name field: 18 Spitfire, 46 KELPDAY
    const char* typed;  // into that field, then Tab
    const char* message;
    int cursor_at;  // the position the cursor is put on
  };
  const Case cases[] = {
      {1, FormMode::kAdd, 18, "../../V", "Spitfire Name: the name holds a dot", 0},
      {2, FormMode::kAdd, 18, "..\\..\\S", "Spitfire Name: the name holds a dot", 0},
      {3, FormMode::kAdd, 46, "UP\\X", "KELPDAY Name: the name holds a directory separator", 2},
      {1, FormMode::kAdd, 46, "C:AUTO", "KELPDAY Name: the name holds a drive colon", 1},
      {4, FormMode::kAdd, 18, "NEWS.BB", "Spitfire Name: the name holds a dot", 4},
      {4, FormMode::kEdit, 18, "A.B", "Spitfire Name: the name holds a dot", 1},
      {2, FormMode::kEdit, 46, "X:Y", "KELPDAY Name: the name holds a drive colon", 1},
      {1, FormMode::kAdd, 18, "", "Spitfire Name: the name is empty", 0},
      {2, FormMode::kEdit, 46, "  ", "KELPDAY Name: the name is empty", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " '" << c.typed << "'");
    const ScheduleRecord start = make_record(c.kind, "NEWS", "XMAS");
    if (c.field_col == 46) add_keys(keys_, c.mode == FormMode::kAdd ? "N\t" : "\t");
    add_keys(keys_, c.typed);
    // Tab leaves the field as it is: the check comes on completion.
    add_keys(keys_, "\t");
    keys_.then([&] {
      EXPECT_FALSE(shows(c.message));
      EXPECT_NE(cursor().second, c.field_col + c.cursor_at);
    });
    add_keys(keys_, "^");
    keys_.then([&] { EXPECT_TRUE(shows(c.message)) << screen_text(); });
    keys_.add(kKeyEsc);  // takes the popup away
    keys_.then([&] {
      EXPECT_FALSE(shows(c.message));
      EXPECT_EQ(attr(kTop + 1, kLeft + c.field_col), 0x1e);  // back in the field
      EXPECT_EQ(cursor(), std::make_pair(1, c.field_col + c.cursor_at));
    });
    keys_.add(kKeyEsc);
    ScheduleRecord r = run(c.kind, c.mode, start);
    EXPECT_EQ(form_cancelled, 1);
    EXPECT_TRUE(same_bytes(r, start));
  }
}

TEST_F(RecordFormTest, BadNamesOfAStoredRecordMustBeMended) {
  // A record that holds a control character or a path in its names (from
  // an old or hostile file) cannot be completed as it stands.
  ScheduleRecord start = make_record(1, "A\x01", "../../V");
  // The control character already fails the field's mask: the cursor stays
  // on it.
  keys_.add(kKeyTab);
  keys_.then([&] {
    EXPECT_EQ(attr(kTop + 1, kLeft + 18), 0x1e);
    EXPECT_EQ(cursor(), std::make_pair(1, 19));
  });
  keys_.add(kit::kKeyHome);
  add_keys(keys_, "NEWS");  // typed over the old name
  keys_.add(kKeyCtrlEnter);
  // The KELPDAY Name was never visited: completing says so, and the form
  // runs on with the cursor on the name's first dot.
  keys_.then([&] { EXPECT_TRUE(shows("KELPDAY Name: the name holds a dot")); });
  keys_.add(kKeyEsc);
  keys_.then([&] { EXPECT_EQ(cursor(), std::make_pair(1, 46)); });
  add_keys(keys_, "WELC^");
  ScheduleRecord r = run(1, FormMode::kEdit, start);
  EXPECT_EQ(form_cancelled, 0);
  EXPECT_EQ(name_text(r.display_name), "NEWS");
  EXPECT_EQ(name_text(r.source_name), "WELC");
}

TEST_F(RecordFormTest, NumbersAndTheirRanges) {
  // Rotation Type 0 and 3-9 and any Rotation Data but with type 2, and every
  // real date (29 February too) are stored as typed. A filled field moves on
  // by itself.
  struct Case {
    std::uint16_t kind;
    const char* typed;  // from the first field
    std::uint16_t a, b, c;
  } cases[] = {
      {1, "N\tS\t\t0\t^", 0, 0, 0},    {1, "N\tS\t\t399999^", 3, 99, 999},
      {1, "N\tS\t\t97\r1\r", 9, 7, 1}, {1, "N\tS\t\t26\r2\r", 2, 6, 2},
      {2, "N\tS\t\t0229^", 2, 29, 0},  {3, "N\tS\t\t0131^", 1, 31, 0},
      {4, "N\t\t1231^", 12, 31, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    add_keys(keys_, c.typed);
    ScheduleRecord r = run(c.kind, FormMode::kAdd, {});
    EXPECT_EQ(form_cancelled, 0);
    if (c.kind == 1) {
      EXPECT_EQ(std::make_tuple(r.rotation_mode, r.rotation_arg, r.file_count),
                std::make_tuple(c.a, c.b, c.c));
    } else {
      EXPECT_EQ(std::make_pair(r.last_run_or_month, r.day), std::make_pair(c.a, c.b));
    }
  }
}

TEST_F(RecordFormTest, ImpossibleDatesAndWeekdaysAreRefused) {
  // Each is refused on completion with the allowed range, the cursor put on
  // the field that fails (column 47 the rotation data or the day, 18 the
  // month); the form is then abandoned.
  struct Case {
    std::uint16_t kind;
    const char* typed;
    const char* message;
    int field_col;
  } cases[] = {
      {1, "N\tS\t\t27\r^", "Weekday must be 0 (Sunday) to 6 (Saturday)", 47},
      {1, "N\tS\t\t09\r~~2^", "Weekday must be 0 (Sunday) to 6 (Saturday)", 47},  // type after data
      {2, "N\tS\t\t13^", "Month must be 1 to 12", 18},
      {3, "N\tS\t\t0025^", "Month must be 1 to 12", 18},
      {3, "N\tS\t\t0230\r", "Day must be 1 to 29 in month 2", 47},
      {4, "N\t\t0431\r", "Day must be 1 to 30 in month 4", 47},
      {2, "N\tS\t\t0100\r", "Day must be 1 to 31", 47},
      {2, "N\tS\t\t0131~02^", "Day must be 1 to 29 in month 2", 47},  // month after day
      {4, "N\t\t12\r", "Day must be 1 to 31", 47},                    // a blank day
      {2, "N\tS\t\t1300^", "Month must be 1 to 12", 18},              // the first that fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    add_keys(keys_, c.typed);
    keys_.then([&] { EXPECT_TRUE(shows(c.message)); });
    add_keys(keys_, "\r");
    keys_.then([&] { EXPECT_EQ(cursor(), std::make_pair(4, c.field_col)); });
    add_keys(keys_, "!");
    const ScheduleRecord r = run(c.kind, FormMode::kAdd, {});
    EXPECT_EQ(form_cancelled, 1);
    EXPECT_TRUE(same_bytes(r, [&] {
      ScheduleRecord blank;
      blank.kind = c.kind;
      return blank;
    }()));
  }
}

TEST_F(RecordFormTest, FieldsAreFilledInAnyOrder) {
  // From a blank Spitfire Name straight to the last field, then a blank
  // KELPDAY Name passed over: nothing stops the cursor on its way.
  add_keys(keys_, "]007[");
  keys_.then([&] { EXPECT_EQ(cursor(), std::make_pair(1, 18)); });
  add_keys(keys_, "WELCOME\r\tN");
  keys_.then([&] { EXPECT_EQ(cursor(), std::make_pair(4, 18)); });
  add_keys(keys_, "1");
  keys_.then([&] { EXPECT_EQ(cursor(), std::make_pair(4, 47)); });
  add_keys(keys_, "^");
  // Completing finds the name still blank and takes the cursor there.
  keys_.then([&] { EXPECT_TRUE(shows("KELPDAY Name: the name is empty")); });
  add_keys(keys_, "\r");
  keys_.then([&] { EXPECT_EQ(cursor(), std::make_pair(1, 46)); });
  add_keys(keys_, "WELC^");
  const ScheduleRecord r = run(1, FormMode::kAdd, {});
  EXPECT_EQ(form_cancelled, 0);
  EXPECT_EQ(name_text(r.display_name), "WELCOME ");
  EXPECT_EQ(name_text(r.source_name), "WELC    ");
  EXPECT_EQ(r.bbs_only, 0);
  EXPECT_EQ(r.rotation_mode, 1);
  EXPECT_EQ(r.file_count, 7);
}

TEST_F(RecordFormTest, EscLeavesTheRecordAsItWas) {
  ScheduleRecord start = make_record(1, "welcome", "WELC");
  start.display_name[8] = 'Z';  // a byte behind the NUL
  start.rotation_mode = 2;
  start.rotation_arg = 14;
  start.file_count = 3;
  start.bbs_only = 5;
  for (FormMode mode : {FormMode::kEdit, FormMode::kAdd}) {
    add_keys(keys_, "NEW\t\t\t1");
    keys_.add(kKeyEsc);
    ScheduleRecord r = run(1, mode, start);
    EXPECT_EQ(form_cancelled, 1);
    EXPECT_TRUE(same_bytes(r, start));
  }
}

TEST_F(RecordFormTest, ValuesNoFormProducesAreKeptWhenUntouched) {
  ScheduleRecord start = make_record(1, "WELCOME", "WELC");
  start.rotation_mode = 0xFFFF;  // -1
  start.rotation_arg = 300;
  start.file_count = 1000;
  start.bbs_only = 7;
  start.next_index = 9;
  start.source_name[7] = 'Q';  // behind the NUL
  keys_.then([&] {
    EXPECT_EQ(field(4, 18, 1), "-");
    EXPECT_EQ(field(4, 47, 2), "30");
    EXPECT_EQ(field(4, 69, 3), "100");
  });
  add_keys(keys_, "^");
  EXPECT_TRUE(same_bytes(run(1, FormMode::kEdit, start), start));

  // Changing one field changes that field only.
  add_keys(keys_, "NEWNAME^");
  ScheduleRecord expected = start;
  set_name_text(expected.display_name, "NEWNAME");
  EXPECT_TRUE(same_bytes(run(1, FormMode::kEdit, start), expected));

  ScheduleRecord dated = make_record(2, "NEWS", "XMAS");
  dated.last_run_or_month = 300;
  dated.day = 0xFFF6;  // -10
  add_keys(keys_, "^");
  EXPECT_TRUE(same_bytes(run(2, FormMode::kEdit, dated), dated));
}

TEST_F(RecordFormTest, KindsWithoutAFormShowNothing) {
  for (std::uint16_t kind : {0, 5, 9, 65535}) {
    form_cancelled = 7;
    current_record = make_record(kind, "X", "Y");
    EXPECT_FALSE(run_record_form(kind, FormMode::kEdit));
    EXPECT_EQ(form_cancelled, 7);
    EXPECT_EQ(kit::window_count(), 0);
  }
}

TEST_F(RecordFormTest, EachOperationRunsItsKind) {
  struct Case {
    void (*op)();
    int help;
    const char* text;  // on interior row 4
  } cases[] = {
      {rotate_form_add, 12, "Amount:"},
      {rotate_form_edit, 12, "Amount:"},
      {move_form_add, 13, "Move Online Record"},
      {move_form_edit, 13, "Move Online Record"},
      {copy_form_add, 14, "Copy Online Record"},
      {copy_form_edit, 14, "Copy Online Record"},
      {delete_form_add, 15, "Delete Offline Record"},
      {delete_form_edit, 15, "Delete Offline Record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    keys_.then([&] {
      EXPECT_EQ(kit::help_category(), c.help);
      EXPECT_NE(screen_row(kTop + 4).find(c.text), std::string::npos);
    });
    keys_.add(kKeyEsc);
    current_record = {};
    c.op();
    EXPECT_EQ(form_cancelled, 1);
  }
}

class SmallDisplay : public kit::Display {
 public:
  void update(const kit::Screen&) override {}
  void bell() override {}
  bool big_enough() const override { return false; }
  int rows() const override { return 24; }
  int cols() const override { return 80; }
};

TEST_F(RecordFormTest, WindowThatCannotOpenIsFatalError3) {
  SmallDisplay small;
  kit::kit_state().display = &small;
  current_record = make_record(2, "NEWS", "XMAS");
  EXPECT_EQ(testing::ErrorExitTrap::exit_code_of([] { move_form_edit(); }), 3);
  kit::kit_state().display = nullptr;
}

TEST_F(RecordFormTest, AMonthChangedUnderItsDayIsRefusedOnCompletion) {
  ScheduleRecord start = make_record(3, "NEWS", "NEWS");
  start.last_run_or_month = 1;
  start.day = 31;
  // February typed over January, completed from the month field.
  add_keys(keys_, "\t\t\t2^");
  keys_.then([&] { EXPECT_TRUE(shows("Day must be 1 to 29 in month 2")); });
  // The form goes on with the cursor on the day: it is made 29, and the
  // form completes.
  add_keys(keys_, "\r");
  keys_.then([&] { EXPECT_EQ(cursor(), std::make_pair(4, 47)); });
  add_keys(keys_, "29^");
  ScheduleRecord r = run(3, FormMode::kEdit, start);
  EXPECT_EQ(form_cancelled, 0);
  EXPECT_EQ(r.last_run_or_month, 2);
  EXPECT_EQ(r.day, 29);

  // A stored date that never comes is left as it is when the sysop does not
  // touch it.
  start.last_run_or_month = 2;
  start.day = 30;
  add_keys(keys_, "^");
  EXPECT_TRUE(same_bytes(run(3, FormMode::kEdit, start), start));
}

}  // namespace
}  // namespace kelpday
