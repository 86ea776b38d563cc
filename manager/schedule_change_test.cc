#include "manager/schedule_change.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "manager/record_commands.h"
#include "manager/record_fixture.h"
#include "platform/file_operations.h"

namespace kelpday {
namespace {

using kit::kKeyCtrlEnter;
using kit::kKeyEnter;
using kit::kKeyEsc;
using kit::kKeyTab;
using testing::data_file_bytes;
using testing::make_record;
using testing::same_bytes;

// Uses one name for both name fields, so a test that needs them to differ sets source_name
// afterwards.
ScheduleRecord rotation(const char* name) { return testing::rotation_record(name, name); }

TEST(MergeEdit, TakesWhatTheFormChangedOverTheRecordAsItIsNow) {
  const ScheduleRecord before = rotation("NEWS");
  ScheduleRecord edited = before;
  edited.rotation_arg = 21;
  set_name_text(edited.source_name, "NEWS2");
  // Meanwhile the timer rotated the record.
  ScheduleRecord now = before;
  // The form leaves these two fields alone, so the merge must keep them while it takes the new
  // argument and source name.
  now.next_index = 0;
  now.last_run_or_month = 9014;

  ScheduleRecord expected = now;
  expected.rotation_arg = 21;
  expected.source_name = edited.source_name;
  EXPECT_TRUE(same_bytes(merge_edit(before, edited, now), expected));
  // A form that changed nothing leaves the record as it is now.
  EXPECT_TRUE(same_bytes(merge_edit(before, before, now), now));
  // A field that both changed takes the form's value: the sysop's last word.
  ScheduleRecord reset = before;
  // Here both sides changed the field: the form says 1 and the record now holds 0.
  reset.next_index = 1;
  EXPECT_EQ(merge_edit(before, reset, now).next_index, 1);
}

TEST(SameEntry, KindAndNamesMakeTheEntry) {
  const ScheduleRecord a = rotation("NEWS");
  ScheduleRecord rotated = a;
  rotated.next_index = 0;
  EXPECT_TRUE(same_entry(a, rotated));
  ScheduleRecord other_kind = a;
  other_kind.kind = 2;
  EXPECT_FALSE(same_entry(a, other_kind));
  EXPECT_FALSE(same_entry(a, rotation("WELCOME")));
  ScheduleRecord other_source = a;
  set_name_text(other_source.source_name, "OTHER");
  EXPECT_FALSE(same_entry(a, other_source));
}

// The manager's commands while other programs change the schedule: the
// checks in the key script stand for them, between the sysop's keys.
class CommitTest : public testing::RecordScreenTest {
 protected:
  // A rotation of the timer: the record rewritten in place, same file.
  void rotate_in_place(std::size_t index, const ScheduleRecord& r) {
    // Opening with in and out together keeps the existing bytes; out alone would empty the file
    // and lose the other records.
    std::fstream f(dir_.at(kDataFileName), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(index * kRecordSize));
    const std::string b = data_file_bytes({r});
    f.write(b.data(), static_cast<std::streamsize>(b.size()));
  }
  // A pack: a new file takes the name.
  void replace_file(const std::vector<ScheduleRecord>& records) {
    dir_.write("NEW.DAT", data_file_bytes(records));
    // The rename puts a different file under the name, while a handle opened earlier still refers
    // to the old one. That is the stale handle these tests need.
    std::filesystem::rename(dir_.at("NEW.DAT"), dir_.at(kDataFileName));
  }
  // Tabs to the rotation form's fifth field and types a number of days.
  void type_days(const char* days) {
    keys_.add({kKeyTab, kKeyTab, kKeyTab, kKeyTab});
    keys_.add_text(days);
    keys_.add(kKeyCtrlEnter);
  }
};

TEST_F(CommitTest, EditKeepsARotationMadeWhileTheFormWasOpen) {
  write_data({rotation("NEWS")});
  ScheduleRecord rotated = rotation("NEWS");
  rotated.next_index = 0;
  rotated.last_run_or_month = 9014;
  keys_.add(kKeyEnter);
  // Runs after Enter has opened the form, so the form holds the values from before the rotation.
  keys_.then([&] { rotate_in_place(0, rotated); });
  type_days("21");
  keys_.add(kKeyEsc);
  edit_command();
  EXPECT_TRUE(keys_.done());
  ScheduleRecord expected = rotated;
  expected.rotation_arg = 21;
  EXPECT_TRUE(same_bytes(stored(0), expected));
}

TEST_F(CommitTest, EditAfterAPackWritesTheNewFileOrRefusesAnotherRecord) {
  // NEWS is picked at index 1. After the pack that index holds NEWS again, holds OTHER, or lies
  // past the end of a one-record file; only the first may be written.
  struct Case {
    const char* what;
    std::vector<ScheduleRecord> packed;  // the file the pack leaves
    bool stored;
  } cases[] = {
      {"the record is still at its index", {rotation("NEW"), rotation("NEWS")}, true},
      {"another record took its index", {rotation("NEWS"), rotation("OTHER")}, false},
      {"the index is past the end", {rotation("NEWS")}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_data({make_record(0, "deleted", "X"), rotation("NEWS")});
    keys_.add(kKeyEnter);  // the second line: NEWS
    keys_.then([&] { replace_file(c.packed); });
    type_days("21");
    // A refusal opens a popup, which takes one more key before the script can go on.
    if (!c.stored) {
      keys_.then([&] {
        EXPECT_TRUE(shows(kRecordChanged) || shows("Error reading KELPDAY.DAT")) << c.what;
      });
      keys_.add(kKeyEnter);
    }
    keys_.add(kKeyEsc);
    edit_command();
    EXPECT_TRUE(keys_.done());
    std::vector<ScheduleRecord> expected = c.packed;
    if (c.stored) expected[1].rotation_arg = 21;
    // Compares the whole file: a refused edit must leave the packed file as it is, and a stored
    // one may change only record 1.
    EXPECT_EQ(data_bytes(), data_file_bytes(expected));
  }
}

TEST_F(CommitTest, DeleteRefusesARecordThatAPackMoved) {
  write_data({make_record(0, "deleted", "X"), rotation("NEWS"), rotation("LAST")});
  // The pack comes while the picker is open. NEWS moves from index 1 to 0 and LAST takes index 1,
  // so a delete by index alone would hit LAST.
  keys_.then([&] { replace_file({rotation("NEWS"), rotation("LAST")}); });
  keys_.add(kKeyEnter);  // the picker's second line, NEWS before the pack
  keys_.add(kit::bios_char_key('y'));
  keys_.then([&] { EXPECT_TRUE(shows(kRecordChanged)); });
  keys_.add(kKeyEnter);
  delete_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), data_file_bytes({rotation("NEWS"), rotation("LAST")}));
}

TEST_F(CommitTest, AddAppendsToTheFileAsItIsAtCommit) {
  write_data({rotation("A"), make_record(0, "deleted", "X")});
  keys_.add(kKeyEnter);  // Rotate
  // Swaps the file while the form is open. The new record must follow the single record of the new
  // file, which makes two in all; a write through the old handle would leave only one under the
  // name.
  keys_.then([&] { replace_file({rotation("A")}); });
  keys_.add_text("NEW");
  keys_.add(kKeyTab);
  keys_.add_text("SRC");
  keys_.add(kKeyCtrlEnter);
  add_command();
  EXPECT_TRUE(keys_.done());
  ASSERT_EQ(data_bytes().size(), 2 * kRecordSize);
  EXPECT_TRUE(same_bytes(stored(0), rotation("A")));
  // name_text gives the name padded with blanks to 8 characters.
  EXPECT_EQ(name_text(stored(1).display_name), "NEW     ");
}

TEST_F(CommitTest, ABusyScheduleIsSaidAndNothingIsWritten) {
  write_data({rotation("NEWS")});
  const std::string before = data_bytes();
  ScheduleLock other;
  keys_.add(kKeyEnter);
  keys_.then(
      [&] { ASSERT_EQ(other.acquire(std::chrono::milliseconds(0)), ScheduleLock::Status::held); });
  type_days("21");
  keys_.then([&] {
    EXPECT_TRUE(
        shows("The schedule is busy: KELPDAY.LCK is held by process " + std::to_string(::getpid())))
        << screen_text();
  });
  keys_.add(kKeyEnter);
  keys_.add(kKeyEsc);
  edit_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), before);

  // Add and Delete say the same.
  keys_.add(kKeyEnter);
  keys_.add_text("N");
  keys_.add(kKeyTab);
  keys_.add_text("S");
  keys_.add(kKeyCtrlEnter);
  keys_.then([&] { EXPECT_TRUE(shows("The schedule is busy")); });
  keys_.add(kKeyEnter);
  add_command();
  keys_.add(kKeyEnter);
  keys_.add(kit::bios_char_key('y'));
  keys_.then([&] { EXPECT_TRUE(shows("The schedule is busy")); });
  keys_.add(kKeyEnter);
  delete_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(data_bytes(), before);
}

}  // namespace
}  // namespace kelpday
