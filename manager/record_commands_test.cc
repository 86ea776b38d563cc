#include "manager/record_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commit/run_state.h"
#include "common/dos_record_limit.h"
#include "kit/window.h"
#include "manager/record_fixture.h"
#include "manager/record_picker.h"
#include "platform/file_size_limit.h"
#include "platform/schedule_lock.h"

namespace kelpday {
namespace {

using kit::bios_char_key;
using kit::kKeyCtrlEnter;
using kit::kKeyEnter;
using kit::kKeyEsc;
using kit::kKeyTab;
using testing::make_record;
using testing::same_bytes;

ScheduleRecord rotate(const char* display, const char* source) {
  return testing::rotation_record(display, source);
}

// The month goes into last_run_or_month, the field that the Move, Copy and Delete forms use for
// their month. Kinds outside 1 to 4 are allowed here, which gives deleted records (0) and ones
// without a form (9).
ScheduleRecord dated(std::uint16_t kind, const char* display, std::uint16_t month,
                     std::uint16_t day) {
  ScheduleRecord r = make_record(kind, display, "SRC");
  r.last_run_or_month = month;
  r.day = day;
  return r;
}

using RecordPickerTest = testing::RecordScreenTest;

TEST_F(RecordPickerTest, HighlightStartsOnTheSecondLine) {
  struct Case {
    std::size_t records;
    int start;
  } cases[] = {{1, 0}, {2, 1}, {5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    std::vector<ScheduleRecord> records;
    for (std::size_t i = 0; i < c.records; ++i) records.push_back(rotate("WELCOME", "W"));
    write_data(records);
    keys_.then([&] {
      // Rows 1-22 from column 28; the longest line just fills the interior.
      const kit::Window* w = kit::window_info();
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right),
                std::make_tuple(1, 28, 22, 28 + 18 + 1));
      EXPECT_EQ(w->border, 2);
      EXPECT_EQ(w->border_attr, 0x71);
      EXPECT_TRUE(w->shadow);
      EXPECT_EQ(screen_row(2).substr(29, 18), "000  File: WELCOME");
      for (std::size_t i = 0; i < c.records; ++i) {
        EXPECT_EQ(attr(2 + static_cast<int>(i), 29), static_cast<int>(i) == c.start ? 0x71 : 0x17);
      }
    });
    keys_.add(kKeyEnter);
    record_picker();
    EXPECT_EQ(picked_index, c.start);
    EXPECT_EQ(kit::window_count(), 0);
  }
}

TEST_F(RecordPickerTest, LinesOfEveryWholeRecord) {
  std::vector<ScheduleRecord> records = {rotate("WELCOME", "W"), dated(0, "deleted", 3, 7),
                                         dated(2, "news", 3, 7)};
  // A tail of 20 bytes is no record.
  write_data(records, std::string(20, 'x'));
  EXPECT_EQ(
      record_picker_lines(),
      (std::vector<std::string>{"000  File: WELCOME", "001  File: deleted", "002  File: news"}));
  // The buffer holds the last record read.
  EXPECT_TRUE(same_bytes(current_record, records[2]));

  records.assign(1200, rotate("R", "S"));
  write_data(records);
  std::vector<std::string> lines = record_picker_lines();
  ASSERT_EQ(lines.size(), 1200u);
  EXPECT_EQ(lines.back(), "1199  File: R");
  keys_.add({kit::kKeyEnd, kKeyEnter});
  record_picker();
  EXPECT_EQ(picked_index, 1199);
}

TEST_F(RecordPickerTest, NothingToPickOrEsc) {
  // An empty file and one shorter than a record show nothing and read no key.
  for (std::string_view tail : {std::string_view(), std::string_view("short")}) {
    write_data({}, tail);
    // A leftover pick from earlier must be replaced by -1, or a caller would act on record 4 of a
    // file that has none.
    picked_index = 4;
    record_picker();
    EXPECT_EQ(picked_index, -1);
  }
  // A data file that is not open at all.
  data_file.close();
  // No key is queued here or in the loop above, so a picker that waited for one would end in
  // kit::ScriptEnded.
  record_picker();
  EXPECT_EQ(picked_index, -1);

  write_data({rotate("A", "B"), rotate("C", "D")});
  keys_.add(kKeyEsc);
  record_picker();
  EXPECT_EQ(picked_index, -1);
  EXPECT_EQ(kit::window_count(), 0);
}

using AddCommandTest = testing::RecordScreenTest;

// Keys that fill a new record's names with N and S (a Delete Offline form,
// which has no KELPDAY Name, refuses the S in .BBS Only) and complete it.
void add_names_and_complete(testing::KeysAndChecks& keys) {
  keys.add_text("N");
  keys.add(kKeyTab);
  keys.add_text("S");
  // The number fields stay blank. A blank counts as 0 on both sides of the changed test in
  // first_problem, so the month and day are not checked and the record keeps 0 in them.
  keys.add(kKeyCtrlEnter);
}

TEST_F(AddCommandTest, TypeListThenFormAppendsTheRecord) {
  const ScheduleRecord old = rotate("WELCOME", "W");
  // A rotation with nonzero rotation_arg, file_count and next_index, so any value carried over
  // into the new Move record would show in the byte comparison below.
  write_data({old});
  // The last record read must leave nothing in the new one.
  current_record = rotate("STALE", "STALE");
  keys_.then([&] {
    EXPECT_EQ(screen_row(10).substr(29, 18), " Enter Record Type");
    EXPECT_EQ(screen_row(13).substr(36, 6), "Rotate");
    EXPECT_EQ(screen_row(16).substr(36, 6), "Delete");
    // Rows 12-17, columns 35-42, highlight on "Move".
    const kit::Window* w = kit::window_info();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::tie(w->top, w->left, w->bottom, w->right), std::make_tuple(12, 35, 17, 42));
    EXPECT_TRUE(w->shadow);
    EXPECT_EQ(attr(14, 36), 0x07);
    EXPECT_EQ(attr(13, 36), 0x70);
  });
  keys_.add(kKeyEnter);
  keys_.then([&] {
    // The form window opens at row 16; its border and the four template lines above put the line
    // with the title on row 21.
    EXPECT_NE(screen_row(21).find("Move Online Record"), std::string::npos);
    EXPECT_FALSE(shows(" Enter Record Type"));
  });
  keys_.add_text("news");
  keys_.add(kKeyTab);
  keys_.add_text("xmas");
  // The first Tab goes to .BBS Only and the second leaves it untouched for the month.
  keys_.add({kKeyTab, kKeyTab});
  // The month field holds two digits, so 12 fills it and 25 lands in the day field without a Tab
  // between them.
  keys_.add_text("1225");
  keys_.add(kKeyCtrlEnter);
  add_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::window_count(), 0);

  ScheduleRecord expected;
  expected.kind = 2;
  // Add mode stores the name as the form returns it, upper-cased and padded to eight characters;
  // the trimming done by edited_name belongs to edit mode.
  set_name_text(expected.display_name, "NEWS    ");
  set_name_text(expected.source_name, "XMAS    ");
  // The field was left blank, and in add mode anything other than "N" is stored as 1.
  expected.bbs_only = 1;
  expected.last_run_or_month = 12;
  expected.day = 25;
  EXPECT_TRUE(same_bytes(stored(0), old));
  EXPECT_TRUE(same_bytes(stored(1), expected));
  EXPECT_EQ(data_bytes().size(), 2 * kRecordSize);
  EXPECT_TRUE(same_bytes(current_record, expected));
  // The data file is open again, for update.
  EXPECT_TRUE(data_file.is_open());
  EXPECT_EQ(record_count(), 2u);
}

// A letter of either case moves the highlight in the type list and Enter takes it. The data file
// is not rewritten between cases, so case i must find its record at index i.
TEST_F(AddCommandTest, EachKindByItsLetter) {
  struct Case {
    const char* letter;
    std::uint16_t kind;
    const char* form_title;
  } cases[] = {{"r", 1, "Amount:"},
               {"m", 2, "Move Online Record"},
               {"C", 3, "Copy Online Record"},
               {"d", 4, "Delete Offline Record"}};
  write_data({});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.letter);
    keys_.add_text(c.letter);
    keys_.add(kKeyEnter);
    keys_.then([&] { EXPECT_NE(screen_row(21).find(c.form_title), std::string::npos); });
    add_names_and_complete(keys_);
    add_command();
    ASSERT_EQ(record_count(), i + 1);
    EXPECT_EQ(stored(i).kind, c.kind);
    EXPECT_EQ(name_text(stored(i).display_name), "N       ");
  }
}

TEST_F(AddCommandTest, EscWritesNothing) {
  write_data({rotate("A", "B")});
  const std::string before = data_bytes();
  // Esc in the type list, then Esc in the form.
  keys_.add(kKeyEsc);
  add_command();
  keys_.add(kKeyEnter);
  keys_.add_text("NEWS");
  keys_.add(kKeyEsc);
  add_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), before);
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(AddCommandTest, AppendsOverAnIncompleteTailAndAfterDeletedRecords) {
  write_data({rotate("A", "B"), dated(0, "deleted", 1, 1)}, "tail!");
  keys_.add(kKeyEnter);
  add_names_and_complete(keys_);
  add_command();
  // Two whole records and 5 loose bytes become exactly three records: the new one starts at 2 *
  // kRecordSize, over the tail. Appending at the raw end of the file would leave it off the record
  // grid.
  EXPECT_EQ(data_bytes().size(), 3 * kRecordSize);
  // The slot of a deleted record is not reused, so the indexes of the existing records stay as
  // they were.
  EXPECT_EQ(stored(1).kind, 0);
  EXPECT_EQ(stored(2).kind, 2);
}

TEST_F(AddCommandTest, PastWhatTheDosProgramsAddressItWarns) {
  // One below the limit: the first add reaches 1,928 without a bell, the second makes 1,929 and
  // brings up the warning.
  write_data(std::vector<ScheduleRecord>(kDosRecordLimit - 1, rotate("A", "B")));
  keys_.add(kKeyEnter);
  add_names_and_complete(keys_);
  add_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::kit_state().bells, 0);
  ASSERT_EQ(record_count(), kDosRecordLimit);
  // The record past the limit is stored, and the sysop told.
  keys_.add(kKeyEnter);
  add_names_and_complete(keys_);
  keys_.then([&] { EXPECT_TRUE(shows("1929 records: DOS KELPDAY reads 1,928 at most")); });
  keys_.add(kKeyEsc);
  add_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::kit_state().bells, 1);
  EXPECT_EQ(record_count(), kDosRecordLimit + 1);
  EXPECT_EQ(stored(kDosRecordLimit).kind, 2);
}

TEST_F(AddCommandTest, FailedWriteIsSaid) {
  // Opened for reading only, so the write of the new record fails while everything before it
  // works.
  write_data({rotate("A", "B")}, {}, "rb");
  const std::string before = data_bytes();
  keys_.add(kKeyEnter);
  add_names_and_complete(keys_);
  keys_.then([&] { EXPECT_TRUE(shows("Error writing KELPDAY.DAT")); });
  keys_.add(kKeyEsc);
  add_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), before);
  EXPECT_EQ(kit::kit_state().bells, 1);
  EXPECT_TRUE(data_file.is_open());
}

TEST_F(AddCommandTest, FullDiskLeavesNoPartOfTheRecord) {
  std::vector<ScheduleRecord> records(120, rotate("A", "B"));
  write_data(records);
  const std::string before = data_bytes();
  keys_.add(kKeyEnter);
  add_names_and_complete(keys_);
  keys_.then([&] { EXPECT_TRUE(shows("Error writing KELPDAY.DAT")); });
  keys_.add(kKeyEsc);
  {
    // Room for 16 bytes of the new record, as a nearly full disk has.
    testing::ScopedFileSizeLimit full(before.size() + 16);
    add_command();
  }
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), before);
  EXPECT_TRUE(data_file.is_open());
}

TEST_F(AddCommandTest, DataFileThatCannotBeReopenedIsFatalError2) {
  write_data({});
  keys_.add(kKeyEnter);
  // While the form runs, the name comes to stand for a directory.
  keys_.then([&] {
    std::filesystem::rename(dir_.at(kDataFileName), dir_.at("OLD.DAT"));
    dir_.mkdir(kDataFileName);
  });
  add_names_and_complete(keys_);
  EXPECT_EQ(testing::ErrorExitTrap::exit_code_of([] { add_command(); }), 2);
}

class EditCommandTest : public testing::RecordScreenTest {
 protected:
  // A row of the record panel's interior (41 columns), from the panel's own
  // cells: the picker covers part of it on the screen.
  static std::string panel_row(int r) {
    const kit::Window& panel = *kit::kit_state().windows.front();
    EXPECT_EQ(std::make_tuple(panel.top, panel.left, panel.bottom, panel.right),
              std::make_tuple(6, 18, 14, 60));
    std::string s;
    for (int c = 1; c <= 41; ++c)
      s.push_back(static_cast<char>(panel.cells[(r + 1) * panel.width() + c].ch));
    return s;
  }
  static std::string padded(std::string s) { return s.append(41 - s.size(), ' '); }
};

TEST_F(EditCommandTest, FormOnTheRecordThenBackToThePicker) {
  ScheduleRecord target = dated(2, "news", 3, 7);
  set_name_text(target.source_name, "xmas    ");
  target.display_name[7] = 'K';  // kept behind the NUL
  const std::vector<ScheduleRecord> records = {rotate("A", "B"), target, rotate("C", "D")};
  write_data(records);
  keys_.add(kKeyEnter);  // the second line
  keys_.then([&] {
    EXPECT_EQ(panel_row(0), padded("SF File: news KDY File: xmas    "));
    EXPECT_EQ(panel_row(2), padded("Move Online File"));
    EXPECT_EQ(panel_row(4), padded("Moves on 03/07"));
    EXPECT_EQ(attr(7, 19), 0x71);
    EXPECT_NE(screen_row(21).find("Move Online Record"), std::string::npos);
  });
  keys_.add({kKeyTab, kKeyTab, kKeyTab});
  keys_.add_text("1");
  keys_.add(kKeyCtrlEnter);
  keys_.then([&] {
    // The record as written, and the picker again on its second line.
    EXPECT_EQ(panel_row(0), padded("SF File: NEWS KDY File: XMAS"));
    EXPECT_EQ(panel_row(4), padded("Moves on 01/07"));
    EXPECT_EQ(screen_row(3).substr(29, 15), "001  File: NEWS");
    EXPECT_EQ(attr(3, 29), 0x71);
  });
  keys_.add(kKeyEsc);
  edit_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::window_count(), 0);

  ScheduleRecord expected = target;
  set_name_text(expected.display_name, "NEWS");
  set_name_text(expected.source_name, "XMAS");
  expected.last_run_or_month = 1;
  EXPECT_TRUE(same_bytes(stored(1), expected));
  EXPECT_EQ(stored(1).display_name[7], 'K');
  EXPECT_TRUE(same_bytes(stored(0), records[0]));
  EXPECT_TRUE(same_bytes(stored(2), records[2]));
}

TEST_F(EditCommandTest, RecordsWithoutAFormAreShownOnly) {
  ScheduleRecord deleted = dated(0, "deleted", 3, 7);
  ScheduleRecord odd = dated(9, "ODD", 300, 7);
  write_data({deleted, odd});
  const std::string before = data_bytes();
  keys_.add(kit::kKeyHome);
  keys_.add(kKeyEnter);
  keys_.then([&] {
    EXPECT_EQ(panel_row(0), padded("SF File: deleted KDY File: SRC"));
    EXPECT_EQ(panel_row(1), padded("BWonly: No."));
    EXPECT_EQ(panel_row(2), padded(""));
    EXPECT_EQ(kit::window_count(), 2);  // the panel and the picker: no form
  });
  keys_.add(kKeyEnter);
  keys_.then([&] { EXPECT_EQ(panel_row(0), padded("SF File: ODD KDY File: SRC")); });
  keys_.add(kKeyEsc);
  edit_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), before);
}

TEST_F(EditCommandTest, EscInTheFormWritesNothing) {
  write_data({rotate("A", "B"), rotate("welcome", "c")});
  const std::string before = data_bytes();
  keys_.add(kKeyEnter);
  keys_.add_text("CHANGED");
  // The first Esc leaves the form and the second the picker that comes back.
  keys_.add(kKeyEsc);
  keys_.add(kKeyEsc);
  edit_command();
  EXPECT_EQ(data_bytes(), before);
}

TEST_F(EditCommandTest, EmptyFileOpensAndClosesThePanel) {
  write_data({});
  edit_command();
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(EditCommandTest, FailedWriteIsSaid) {
  write_data({rotate("A", "B")}, {}, "rb");
  const std::string before = data_bytes();
  keys_.add(kKeyEnter);  // the only record
  keys_.add_text("NEW");
  keys_.add(kKeyCtrlEnter);
  keys_.then([&] {
    EXPECT_TRUE(shows("Error writing KELPDAY.DAT"));
    // The panel shows what the file holds.
    EXPECT_EQ(panel_row(0), padded("SF File: A KDY File: B"));
  });
  keys_.add({kKeyEnter, kKeyEsc});
  edit_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), before);
}

TEST_F(EditCommandTest, RecordGoneBeforeItIsReadGetsNoForm) {
  write_data({rotate("A", "B"), rotate("C", "D")});
  // Between the pick and the read the file loses its second record.
  keys_.then([&] { std::filesystem::resize_file(dir_.at(kDataFileName), kRecordSize); });
  keys_.add(kKeyEnter);
  keys_.then([&] { EXPECT_TRUE(shows("Error reading KELPDAY.DAT")); });
  keys_.add({kKeyEnter, kKeyEsc});
  edit_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes().size(), kRecordSize);
}

using DeleteCommandTest = testing::RecordScreenTest;

TEST_F(DeleteCommandTest, MarksThePickedRecordOnly) {
  ScheduleRecord target = rotate("WELCOME", "WELC");
  // "WELCOME" and "deleted" both have seven letters, so byte 8 lies behind the NUL of either name
  // and must come through the delete unchanged.
  target.display_name[8] = 'Z';
  const std::vector<ScheduleRecord> records = {rotate("A", "B"), target, rotate("C", "D")};
  write_data(records);
  keys_.add(kKeyEnter);
  keys_.then([&] { EXPECT_TRUE(shows("Delete record 001 WELCOME? (Y/N)")) << screen_text(); });
  keys_.add(bios_char_key('y'));
  delete_command();
  EXPECT_TRUE(keys_.done());
  ScheduleRecord expected = target;
  // Kind 0 and the name "deleted" are the whole mark; source name, dates and the remaining fields
  // stay in the record.
  expected.kind = 0;
  set_name_text(expected.display_name, "deleted");
  EXPECT_TRUE(same_bytes(stored(1), expected));
  EXPECT_TRUE(same_bytes(stored(0), records[0]));
  EXPECT_TRUE(same_bytes(stored(2), records[2]));

  // Deleting it again rewrites it unchanged; the picker lists it as deleted.
  const std::string once = data_bytes();
  keys_.then([&] { EXPECT_EQ(screen_row(3).substr(29, 18), "001  File: deleted"); });
  keys_.add(kKeyEnter);
  keys_.add(bios_char_key('Y'));
  delete_command();
  EXPECT_EQ(data_bytes(), once);
}

// Delete and Add keep KELPDAY.RUN's digests of what this side left, so a
// catch-up takes their records for this side's own; a record another
// program changed before stays counted as changed.
TEST_F(DeleteCommandTest, DeleteAndAddKeepWhatThisSideLeftCurrent) {
  const std::vector<ScheduleRecord> records = {rotate("A", "B"), rotate("WELCOME", "WELC"),
                                               rotate("C", "D")};
  write_data(records);
  dir_.write("KELPDAY.RUN",
             "2027-01-01\r\n" + format_left_line(left_records("2027-01-01", records)) + "\r\n");
  write_data({records[0], records[1], rotate("OTHER", "D")});  // by another program
  keys_.add(kKeyEnter);
  keys_.add(bios_char_key('y'));
  delete_command();
  keys_.add(kKeyEnter);  // a Move record
  keys_.add_text("news");
  keys_.add(kKeyTab);
  keys_.add_text("xmas");
  keys_.add({kKeyTab, kKeyTab});
  keys_.add_text("1225");
  keys_.add(kKeyCtrlEnter);
  add_command();
  ASSERT_TRUE(keys_.done());
  ASSERT_EQ(data_bytes().size(), 4 * kRecordSize);
  const RunStateRead state = parse_run_state_file(dir_.read("KELPDAY.RUN").value_or(""));
  ASSERT_TRUE(state.left) << state.problem;
  EXPECT_EQ(state.left->date, "2027-01-01");
  EXPECT_TRUE(state.left->left_as(0, stored(0)));
  EXPECT_TRUE(state.left->left_as(1, stored(1)));
  EXPECT_FALSE(state.left->left_as(2, stored(2)));
  EXPECT_TRUE(state.left->left_as(3, stored(3)));
}

TEST_F(DeleteCommandTest, NothingPickedNothingChanged) {
  write_data({});
  // With no record there is neither a picker nor a question, so no key is queued.
  delete_command();
  write_data({rotate("A", "B")});
  const std::string before = data_bytes();
  keys_.add(kKeyEsc);
  delete_command();
  EXPECT_EQ(data_bytes(), before);
}

TEST_F(DeleteCommandTest, FailedWriteIsSaid) {
  write_data({rotate("A", "B")}, {}, "rb");
  const std::string before = data_bytes();
  keys_.add(kKeyEnter);
  keys_.add(bios_char_key('y'));
  keys_.then([&] { EXPECT_TRUE(shows("Error writing KELPDAY.DAT")); });
  keys_.add(kKeyEsc);
  delete_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), before);
}

TEST_F(DeleteCommandTest, ThenAddGoesToTheEnd) {
  write_data({rotate("A", "B"), rotate("C", "D")});
  keys_.add(kKeyEnter);
  keys_.add(bios_char_key('y'));
  delete_command();
  // Enter in the type list takes its starting line, Move, hence the kind 2 found at index 2 below.
  keys_.add(kKeyEnter);
  add_names_and_complete(keys_);
  add_command();
  EXPECT_EQ(record_count(), 3u);
  EXPECT_EQ(stored(1).kind, 0);
  EXPECT_EQ(stored(2).kind, 2);
}

// One stray key after the pick must not delete: only Y does, N and Esc
// write nothing, and the lock is not held while the question waits.
TEST_F(DeleteCommandTest, AsksFirst) {
  const struct {
    const char* what;
    std::vector<kit::Key> answer;
    bool deleted;
  } cases[] = {
      {"N", {bios_char_key('n')}, false},
      {"Esc", {kKeyEsc}, false},
      {"a stray Enter, then N", {kKeyEnter, bios_char_key('N')}, false},
      {"a stray d, then y", {bios_char_key('d'), bios_char_key('y')}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_data({rotate("WELCOME", "WELC"), rotate("NEWS", "NEWS")});
    const std::string before = data_bytes();
    keys_.add(kKeyEnter);  // the highlight starts on record 001
    keys_.then([&] {
      EXPECT_TRUE(shows("Delete record 001 NEWS? (Y/N)")) << screen_text();
      EXPECT_TRUE(shows("[ Question ]"));
      ScheduleLock other;
      // A wait of 0 milliseconds makes this fail at once, instead of hanging, if the command kept
      // the lock during its question. The lock object goes out of scope before the answer key is
      // handed over.
      EXPECT_EQ(other.acquire(std::chrono::milliseconds(0)), ScheduleLock::Status::held)
          << "the lock is free meanwhile";
    });
    for (const kit::Key k : c.answer) keys_.add(k);
    delete_command();
    // Tells a key that was ignored from one that answered: had the stray Enter closed the
    // question, the N after it would still be queued.
    EXPECT_TRUE(keys_.done());
    EXPECT_EQ(kit::window_count(), 0);
    if (c.deleted) {
      EXPECT_EQ(stored(1).kind, 0);
      EXPECT_EQ(name_text(stored(1).display_name), "deleted");
    } else {
      EXPECT_EQ(data_bytes(), before);
    }
  }
}

TEST(DeleteQuestion, NumberAndName) {
  ScheduleRecord r;
  // The trailing blanks of a padded name must not show up before the question mark.
  set_name_text(r.display_name, "WELCOME  ");
  EXPECT_EQ(delete_question(3, r), "Delete record 003 WELCOME? (Y/N)");
  EXPECT_EQ(delete_question(1234, r), "Delete record 1234 WELCOME? (Y/N)");
}

}  // namespace
}  // namespace kelpday
