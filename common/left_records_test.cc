#include "common/left_records.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

ScheduleRecord rotation(std::uint16_t next_index) {
  ScheduleRecord r;
  set_name_text(r.display_name, "NEWS");
  set_name_text(r.source_name, "NEWS");
  r.kind = 1;
  r.rotation_mode = 1;
  r.rotation_arg = 7;
  r.file_count = 3;
  r.next_index = next_index;
  return r;
}

TEST(LeftRecords, DigestIsFnv1aOfTheRecordsBytes) {
  // The golden value: FNV-1a 32 of the record's 34 bytes ("NEWS" twice,
  // then 1 1 7 0 0 0 3 0 as u16le), worked out apart from this code.
  EXPECT_EQ(record_digest(rotation(0)), 0x03657BEBu);
  EXPECT_NE(record_digest(rotation(0)), record_digest(rotation(1)));
}

TEST(LeftRecords, LineRoundTripsAndRefusesWhatItIsNot) {
  const LeftRecords left = left_records("2027-01-01", {rotation(0), rotation(1)});
  const std::string line = format_left_line(left);
  EXPECT_EQ(line.substr(0, 18), "left 2027-01-01 2 ");
  EXPECT_EQ(line.size(), 18u + 16u);
  const std::optional<LeftRecords> back = parse_left_line(line);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->date, "2027-01-01");
  EXPECT_EQ(back->digests, left.digests);
  ASSERT_TRUE(parse_left_line("left 2027-01-01 0"));
  EXPECT_TRUE(parse_left_line("left 2027-01-01 0")->digests.empty());
  for (const std::string& bad : std::vector<std::string>{
           line.substr(0, line.size() - 1),         // a digit short
           line + "0",                              // a digit over
           "left 2027-01-01 3 " + line.substr(18),  // count and digests disagree
           "left 2027-1-01 2 " + line.substr(18),   // not a date
           "left 2027-01-01 x " + line.substr(18),  // not a count
           "left 2027-01-01 0 ",                    // blank after no digests
           "left 2027-01-01 1 0000000G",            // not hexadecimal
       }) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_left_line(bad));
  }
}

TEST(LeftRecords, AWriteKeepsTheDigestOnlyOfARecordAsThisSideLeftIt) {
  const ScheduleRecord a = rotation(0), b = rotation(1), c = rotation(2);
  LeftRecords left = left_records("2027-01-01", {a, b});
  // Record 0 as left: its write is kept. Record 1 was changed by another
  // program (to c): writing over it leaves it counted as changed.
  left.wrote(0, &a, b);
  left.wrote(1, &c, a);
  EXPECT_TRUE(left.left_as(0, b));
  EXPECT_FALSE(left.left_as(1, a));
  // An append right after the last record takes a digest; one past a
  // record another program appended does not.
  left.wrote(2, nullptr, c);
  left.wrote(4, nullptr, c);
  ASSERT_EQ(left.digests.size(), 3u);
  EXPECT_TRUE(left.left_as(2, c));
  EXPECT_FALSE(left.left_as(3, c));
}

TEST(LeftRecords, WritersKeepTheLineOfTheRunStateCurrent) {
  testing::ScratchDir dir;
  const ScheduleRecord a = rotation(0), b = rotation(1);
  // No state file, and one without the line: nothing is written.
  ASSERT_TRUE(keep_left_record(0, &a, b, "2027-01-05"));
  EXPECT_FALSE(dir.read(kRunStateFileName));
  dir.write(kRunStateFileName, "2027-01-01\r\n");
  ASSERT_TRUE(keep_left_record(0, &a, b, "2027-01-05"));
  EXPECT_EQ(dir.read(kRunStateFileName), "2027-01-01\r\n");

  dir.write(kRunStateFileName,
            "2027-01-01\r\n" + format_left_line(left_records("2027-01-03", {a})) + "\r\n");
  ASSERT_TRUE(keep_left_record(0, &a, b, "2027-01-05"));
  EXPECT_EQ(dir.read(kRunStateFileName),
            "2027-01-01\r\n" + format_left_line(left_records("2027-01-05", {b})) + "\r\n");
  // An earlier day (a clock set back), or none, leaves the day as it is.
  ASSERT_TRUE(keep_left_records([](LeftRecords&) {}, "2026-12-01"));
  ASSERT_TRUE(keep_left_record(1, nullptr, a));
  EXPECT_EQ(dir.read(kRunStateFileName),
            "2027-01-01\r\n" + format_left_line(left_records("2027-01-05", {b, a})) + "\r\n");
}

TEST(LeftRecords, AStateFileOfTwoNamesIsNeitherReadNorReplaced) {
  testing::ScratchDir dir;
  const ScheduleRecord a = rotation(0), b = rotation(1);
  const std::string state =
      "2027-01-01\r\n" + format_left_line(left_records("2027-01-01", {a})) + "\r\n";
  dir.write("OTHER", state);
  ASSERT_EQ(::link(dir.at("OTHER").c_str(), dir.at(kRunStateFileName).c_str()), 0);
  const IoResult<> kept = keep_left_record(0, &a, b, "2027-01-05");
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.failure().message(), "KELPDAY.RUN: has 2 links");
  EXPECT_EQ(dir.read(kRunStateFileName), state);
  EXPECT_EQ(dir.read("OTHER"), state);
}

}  // namespace
}  // namespace kelpday
