#include "tools/convert/legacy_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kelpday {
namespace {

// The 16-bit values have two different bytes each, so a wrong byte order cannot pass, and the
// negative off dates exercise the sign handling.
LegacyScheduleRecord sample() {
  LegacyScheduleRecord r;
  r.record_type = 2;
  r.file_count = 0x0304;
  r.next_index = 0x0506;
  r.bbs_only = 0x0708;
  set_name_text(r.source_name, "SRC");
  // Copies ten characters without a NUL; the zero-initialised array supplies it.
  std::memcpy(r.display_path.data(), "E:\\SF\\DISP", 10);
  r.on_day = 25;
  r.on_month = 12;
  set_name_text(r.display_name, "XMAS");
  r.off_day = -1;
  r.off_month = -128;
  return r;
}

TEST(LegacyRecord, FieldsAtTheirOffsets) {
  const auto b = encode_legacy(sample());
  // Starting from zeros means the unused tail of each text field is compared too.
  std::string want(70, '\0');
  // The explicit length is needed because the second byte is NUL and would otherwise end the
  // string. 0x0304 appears as 04 03.
  want.replace(0, 8, std::string("\x02\x00\x04\x03\x06\x05\x08\x07", 8));
  want.replace(8, 3, "SRC");
  want.replace(17, 10, "E:\\SF\\DISP");
  want[57] = 25;
  want[58] = 12;
  want.replace(59, 4, "XMAS");
  want[68] = '\xff';
  want[69] = '\x80';
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), b.size()), want);

  LegacyScheduleRecord r = decode_legacy(b.data());
  EXPECT_EQ(r.record_type, 2);
  EXPECT_EQ(r.file_count, 0x0304);
  EXPECT_EQ(r.next_index, 0x0506);
  EXPECT_EQ(r.bbs_only, 0x0708);
  EXPECT_EQ(name_text(r.source_name), "SRC");
  EXPECT_EQ(legacy_path_text(r), "E:\\SF\\DISP");
  EXPECT_EQ(r.on_day, 25);
  EXPECT_EQ(r.on_month, 12);
  EXPECT_EQ(name_text(r.display_name), "XMAS");
  EXPECT_EQ(r.off_day, -1);
  EXPECT_EQ(r.off_month, -128);
}

TEST(LegacyRecord, PathWithoutNulIsTheWholeField) {
  LegacyScheduleRecord r;
  r.display_path.fill('P');
  EXPECT_EQ(legacy_path_text(r), std::string(40, 'P'));
}

TEST(ConvertLegacy, RotatedFileBecomesOneRotateRecord) {
  LegacyScheduleRecord l = sample();
  l.record_type = 1;
  ScheduleRecord current;
  current.day = 17;  // not set by the mapping: kept
  // Nonzero beforehand, so the 0 expected below shows that the mapping really overwrites it.
  current.rotation_mode = 2;
  std::vector<ScheduleRecord> out;
  EXPECT_EQ(convert_legacy(l, current, [&] { out.push_back(current); }), 1);
  ASSERT_EQ(out.size(), 1u);
  const ScheduleRecord& r = out[0];
  EXPECT_EQ(name_text(r.display_name), "XMAS");
  EXPECT_EQ(name_text(r.source_name), "SRC");
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.rotation_mode, 0);
  EXPECT_EQ(r.rotation_arg, 0);
  EXPECT_EQ(r.last_run_or_month, 0);
  EXPECT_EQ(r.day, 17);
  EXPECT_EQ(r.bbs_only, 0x0708);
  EXPECT_EQ(r.file_count, 0x0304);
  EXPECT_EQ(r.next_index, 0x0506);
}

TEST(ConvertLegacy, PeriodBecomesCopyOnlineThenDeleteOffline) {
  LegacyScheduleRecord l = sample();
  ScheduleRecord current;
  current.file_count = 9;  // left from the record written before
  current.next_index = 4;
  current.rotation_mode = 1;
  std::vector<ScheduleRecord> out;
  EXPECT_EQ(convert_legacy(l, current, [&] { out.push_back(current); }), 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].kind, 3);
  EXPECT_EQ(out[0].last_run_or_month, 12);
  EXPECT_EQ(out[0].day, 25);
  EXPECT_EQ(out[1].kind, 4);
  // -128 is byte 0x80 and widens to 0xff80; zero extension would give 0x0080.
  EXPECT_EQ(out[1].last_run_or_month, 0xff80);  // signed bytes are sign-extended
  EXPECT_EQ(out[1].day, 0xffff);
  // The second write does not set source_name or bbs_only again, so these checks also cover their
  // carrying over from the first.
  for (const ScheduleRecord& r : out) {
    EXPECT_EQ(name_text(r.display_name), "XMAS");
    EXPECT_EQ(name_text(r.source_name), "SRC");
    EXPECT_EQ(r.bbs_only, 0x0708);
    EXPECT_EQ(r.file_count, 9);
    EXPECT_EQ(r.next_index, 4);
    EXPECT_EQ(r.rotation_mode, 1);
  }
}

TEST(ConvertLegacy, OtherTypesWriteNothing) {
  // Covers both sides of the converted types 1 and 2, and the largest 16-bit value.
  for (std::uint16_t type : {0, 3, 0xffff}) {
    LegacyScheduleRecord l = sample();
    l.record_type = type;
    ScheduleRecord current;
    int writes = 0;
    EXPECT_EQ(convert_legacy(l, current, [&] { ++writes; }), 0) << type;
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(current.kind, 0);
  }
}

}  // namespace
}  // namespace kelpday
