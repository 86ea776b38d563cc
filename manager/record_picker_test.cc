#include "manager/record_picker.h"

#include <gtest/gtest.h>

#include <fstream>

#include "kit/window.h"
#include "manager/record_fixture.h"

namespace kelpday {
namespace {

using kit::kKeyEnd;
using kit::kKeyEnter;
using kit::kKeyHome;
using testing::make_record;
using testing::same_bytes;

class RecordPickerLinesTest : public testing::RecordScreenTest {
 protected:
  // The text of a picker row, inside the border, without trailing blanks.
  static std::string row(int r) {
    const kit::Window* w = kit::window_info();
    std::string text = screen_row(r).substr(29, static_cast<std::size_t>(w->right - 29));
    return text.erase(text.find_last_not_of(' ') + 1);
  }
};

TEST_F(RecordPickerLinesTest, LongFileShowsWhatIsOnScreen) {
  std::vector<ScheduleRecord> records;
  for (int i = 0; i < 100000; ++i)
    records.push_back(make_record(1, "R" + std::to_string(i % 7), "S"));
  // The longest line, far from the top, sizes the window.
  set_name_text(records[70000].display_name, "LONGNAME");
  records[5].display_name = {'N', 'O', 'N', 'U', 'L', 'N', 'A', 'M', 'E'};
  write_data(records);
  keys_.then([&] {
    EXPECT_EQ(kit::window_info()->right, 28 + 21 + 1);
    EXPECT_EQ(row(2), "000  File: R0");
    EXPECT_EQ(row(7), "005  File: NONULNAME");
    EXPECT_EQ(row(21), "019  File: R5");
  });
  keys_.add(kKeyEnd);
  keys_.then([&] {
    EXPECT_EQ(row(2), "99980  File: R6");
    EXPECT_EQ(row(21), "99999  File: R4");
    EXPECT_EQ(attr(21, 29), 0x71);
  });
  // The first line after the last that begins with 7, round the end: 700.
  keys_.add(kit::bios_char_key('7'));
  keys_.then([&] {
    EXPECT_EQ(row(2), "700  File: R0");
    EXPECT_EQ(attr(2, 29), 0x71);
  });
  keys_.add(kKeyEnter);
  record_picker();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(picked_index, 700);
  EXPECT_TRUE(same_bytes(current_record, records.back()));
}

TEST_F(RecordPickerLinesTest, LinesAreReadWhenShown) {
  std::vector<ScheduleRecord> records(40, make_record(1, "KEPT", "S"));
  records.resize(100, make_record(1, "GONE", "S"));
  write_data(records);
  keys_.then([&] {
    // Another program leaves 40 other records while the list is open.
    std::ofstream out(dir_.at(kDataFileName), std::ios::binary | std::ios::trunc);
    const auto bytes = encode_record(make_record(1, "NEW", "S"));
    for (int i = 0; i < 40; ++i)
      out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  });
  keys_.add(kKeyEnd);
  // Lines past the end show the index and what the buffer held.
  keys_.then([&] {
    for (int r = 2; r <= 21; ++r) {
      const std::string line = row(r);
      EXPECT_EQ(line.substr(0, 11), "0" + std::to_string(78 + r) + "  File: ");
      const std::string name = line.substr(11);
      EXPECT_TRUE(name == "GONE" || name == "KEPT" || name == "NEW") << line;
    }
  });
  keys_.add(kKeyHome);
  keys_.then([&] { EXPECT_EQ(row(2), "000  File: NEW"); });
  keys_.add(kKeyEnter);
  record_picker();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(picked_index, 0);
}

// A list whose records cannot be read is said so, and nothing is picked:
// an empty picker would pass the failure over in silence.
TEST_F(RecordPickerLinesTest, AListThatCannotBeReadIsAnError) {
  write_data(std::vector<ScheduleRecord>(3, make_record(1, "NEWS", "S")), {}, "ab");
  keys_.then([&] {
    EXPECT_NE(screen_text().find(kDataReadFailed), std::string::npos) << screen_text();
    EXPECT_EQ(screen_text().find("File: "), std::string::npos) << screen_text();
  });
  keys_.add(kit::kKeyEsc);
  record_picker();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(picked_index, -1);
}

}  // namespace
}  // namespace kelpday
