#include "manager/record_summary.h"

#include <gtest/gtest.h>

namespace kelpday {
namespace {

// Fields not set here keep their defaults, which is why the dated records below read "BWonly: No."
ScheduleRecord make(std::uint16_t kind, const char* display, const char* source) {
  ScheduleRecord r;
  r.kind = kind;
  set_name_text(r.display_name, display);
  set_name_text(r.source_name, source);
  return r;
}

TEST(RecordSummaryTest, LinesByKind) {
  struct Case {
    const char* what;
    ScheduleRecord r;
    const char* text;
  };
  auto rot = [](std::uint16_t mode, std::uint16_t arg, std::uint16_t count) {
    ScheduleRecord r = make(1, "WELCOME", "WELC");
    r.bbs_only = 1;
    r.rotation_mode = mode;
    r.rotation_arg = arg;
    r.file_count = count;
    return r;
  };
  auto dated = [](std::uint16_t kind, std::uint16_t month, std::uint16_t day) {
    ScheduleRecord r = make(kind, "NEWS", "XMAS");
    r.last_run_or_month = month;
    r.day = day;
    return r;
  };
  const std::string head_rot = "SF File: WELCOME KDY File: WELC\nBWonly: Yes.\nRotating File\n\n";
  const std::string head_news = "SF File: NEWS KDY File: XMAS\nBWonly: No.\n";
  const Case cases[] = {
      {"every 14 days", rot(1, 14, 3), "Contains 3 files\nActivates Every 14 Days\n"},
      {"Sunday", rot(2, 0, 2), "Contains 2 files\nActivates on Sunday\n"},
      {"Saturday", rot(2, 6, 2), "Contains 2 files\nActivates on Saturday\n"},
      {"weekday 7", rot(2, 7, 2), "Contains 2 files\nNever Activates (weekday 7)\n"},
      {"weekday -1", rot(2, 0xffff, 2), "Contains 2 files\nNever Activates (weekday -1)\n"},
      {"mode 0", rot(0, 5, 1), "Contains 1 files\nActivates Every Day\n"},
      {"mode 3", rot(3, 5, 1000), "Contains 1000 files\nActivates Every Day\n"},
      {"move", dated(2, 3, 7), "Move Online File\n\nMoves on 03/07\n"},
      {"copy", dated(3, 12, 25), "Copy Online File\n\nGoes online on 12/25\n"},
      {"delete", dated(4, 1, 1), "Delete Offline File\n\nOffline on 01/01\n"},
      {"month 300", dated(2, 300, 0), "Move Online File\nNever Activates\nMoves on 300/00\n"},
      {"negative", dated(3, 0xfffb, 7),
       "Copy Online File\nNever Activates\nGoes online on -05/07\n"},
      {"30 February", dated(4, 2, 30), "Delete Offline File\nNever Activates\nOffline on 02/30\n"},
      {"29 February", dated(4, 2, 29), "Delete Offline File\n\nOffline on 02/29\n"},
      {"day 0", dated(2, 5, 0), "Move Online File\nNever Activates\nMoves on 05/00\n"},
      {"deleted", dated(0, 3, 7), ""},
      {"kind 9", dated(9, 3, 7), ""},
      {"kind 65535", dated(0xffff, 3, 7), ""},
  };
  for (const Case& c : cases) {
    const std::string head = c.r.kind == 1 ? head_rot : head_news;
    EXPECT_EQ(record_summary(c.r), head + c.text) << c.what;
  }
}

TEST(RecordSummaryTest, NamesAsStoredAndAnyNonzeroBbsOnly) {
  // The trailing blanks of the source name are part of it and must survive into the summary.
  ScheduleRecord r = make(0, "deleted", "WELC    ");
  for (std::uint16_t flag : {1, 2, 7, 0x8000, 0xFFFF}) {
    r.bbs_only = flag;
    EXPECT_EQ(record_summary(r), "SF File: deleted KDY File: WELC    \nBWonly: Yes.\n") << flag;
  }
  // A name field without its NUL shows its nine bytes and no more.
  r.display_name = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
  // An empty source name still leaves its label, with the blank after the colon.
  set_name_text(r.source_name, "");
  EXPECT_EQ(record_summary(r), "SF File: ABCDEFGHI KDY File: \nBWonly: Yes.\n");
}

TEST(PickerLineTest, IndexWithAtLeastThreeDigits) {
  const ScheduleRecord r = make(1, "WELCOME ", "X");
  EXPECT_EQ(picker_line(0, r), "000  File: WELCOME ");
  EXPECT_EQ(picker_line(42, r), "042  File: WELCOME ");
  // Three digits are a minimum, not a limit: 42 is padded to "042" and 1234 keeps all four.
  EXPECT_EQ(picker_line(1234, make(0, "deleted", "")), "1234  File: deleted");
}

TEST(PickerLineTest, LengthAndFirstByteWithoutTheLine) {
  ScheduleRecord full = make(1, "", "X");
  full.display_name = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
  const ScheduleRecord records[] = {make(1, "", "X"), make(1, "A", "X"), make(1, "WELCOME ", "X"),
                                    full};
  for (std::uint64_t index : {0ull, 9ull, 99ull, 100ull, 199ull, 999ull, 1000ull, 2345ull, 99999ull,
                              1000000ull, 18446744073709551615ull}) {
    for (const ScheduleRecord& r : records) {
      SCOPED_TRACE(picker_line(index, r));
      EXPECT_EQ(picker_line_length(index, name_text(r.display_name).size()),
                picker_line(index, r).size());
      EXPECT_EQ(picker_line_initial(index), picker_line(index, r)[0]);
    }
  }
}

}  // namespace
}  // namespace kelpday
