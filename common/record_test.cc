#include "common/record.h"

#include <gtest/gtest.h>

#include "platform/file_size_limit.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

std::string bytes_of(const std::array<std::uint8_t, kRecordSize>& b) {
  // Built with a length, so the NULs inside a record do not end the string.
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

std::string from_hex(std::string_view hex) {
  std::string out;
  // Two digits make one byte; a single digit left at the end is ignored.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  }
  return out;
}

ScheduleRecord sample() {
  ScheduleRecord r;
  set_name_text(r.display_name, "NEWS");
  set_name_text(r.source_name, "NEWSALT");
  r.kind = 1;
  r.rotation_mode = 2;
  // The two bytes of this value and of those below differ, so a swapped byte order or two
  // exchanged fields would show.
  r.rotation_arg = 0x0304;
  r.last_run_or_month = 0x0506;
  r.day = 0x0708;
  r.bbs_only = 0x090a;
  r.file_count = 0x0b0c;
  r.next_index = 0xfffe;
  return r;
}

// "NEWS" NUL + 4 NUL; "NEWSALT" NUL + 1 NUL; then the eight u16 fields.
constexpr std::string_view kGoldenHex =
    "4e4557530000000000"
    "4e455753414c540000"
    "0100"
    "0200"
    "0403"
    "0605"
    "0807"
    "0a09"
    "0c0b"
    "feff";

TEST(ScheduleRecord, GoldenRecord) {
  EXPECT_EQ(bytes_of(encode_record(sample())), from_hex(kGoldenHex));
  const std::string golden = from_hex(kGoldenHex);
  // The decoding starts from the golden bytes, not from the encoder's output, so each direction is
  // tested by itself.
  ScheduleRecord r = decode_record(reinterpret_cast<const std::uint8_t*>(golden.data()));
  EXPECT_EQ(name_text(r.display_name), "NEWS");
  EXPECT_EQ(name_text(r.source_name), "NEWSALT");
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.rotation_mode, 2);
  EXPECT_EQ(r.rotation_arg, 0x0304);
  EXPECT_EQ(r.last_run_or_month, 0x0506);
  EXPECT_EQ(r.day, 0x0708);
  EXPECT_EQ(r.bbs_only, 0x090a);
  EXPECT_EQ(r.file_count, 0x0b0c);
  EXPECT_EQ(r.next_index, 0xfffe);
}

TEST(ScheduleRecord, EachFieldAtItsOffset) {
  struct Case {
    const char* field;
    std::uint16_t ScheduleRecord::*member;
    std::size_t offset;
  };
  const Case cases[] = {
      {"kind", &ScheduleRecord::kind, 18},
      {"rotation_mode", &ScheduleRecord::rotation_mode, 20},
      {"rotation_arg", &ScheduleRecord::rotation_arg, 22},
      {"last_run_or_month", &ScheduleRecord::last_run_or_month, 24},
      {"day", &ScheduleRecord::day, 26},
      {"bbs_only", &ScheduleRecord::bbs_only, 28},
      {"file_count", &ScheduleRecord::file_count, 30},
      {"next_index", &ScheduleRecord::next_index, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    ScheduleRecord r;
    r.*c.member = 0xBEEF;
    std::string want(kRecordSize, '\0');
    want[c.offset] = static_cast<char>(0xEF);
    want[c.offset + 1] = static_cast<char>(0xBE);
    EXPECT_EQ(bytes_of(encode_record(r)), want);
  }
  ScheduleRecord r;
  r.display_name.fill('D');
  r.source_name.fill('S');
  EXPECT_EQ(bytes_of(encode_record(r)),
            std::string(9, 'D') + std::string(9, 'S') + std::string(16, '\0'));
}

TEST(ScheduleRecord, BytesAfterTheNulAreKept) {
  std::string b = from_hex(kGoldenHex);
  // Bytes 5 to 8 follow the NUL of NEWS at byte 4; byte 17 is the last of source_name, after the
  // NUL of NEWSALT.
  b.replace(5, 4, "junk");
  b.replace(17, 1, "\x7f");
  ScheduleRecord r = decode_record(reinterpret_cast<const std::uint8_t*>(b.data()));
  EXPECT_EQ(name_text(r.display_name), "NEWS");
  EXPECT_EQ(bytes_of(encode_record(r)), b);
  set_name_text(r.display_name, "deleted");
  // The 7 letters and their NUL cover bytes 0 to 7, so only the k of junk is left, at byte 8.
  EXPECT_EQ(bytes_of(encode_record(r)).substr(0, 9), std::string("deleted\0k", 9));
}

TEST(ScheduleRecord, NameFields) {
  NameField f;
  f.fill('x');
  set_name_text(f, "TOOLONGNAME");
  EXPECT_EQ(name_text(f), "TOOLONGN");
  set_name_text(f, "AB");
  // The field held TOOLONGN and a NUL; AB and its NUL replace the first 3 bytes, and LONGN with
  // the old NUL stays behind.
  EXPECT_EQ(std::string(f.data(), 9), std::string("AB\0LONGN\0", 9));
  f.fill('y');
  EXPECT_EQ(name_text(f), std::string(9, 'y'));  // no NUL: the whole field
}

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override { record_reset(); }
  void TearDown() override { record_reset(); }
  // A file of n records, record i with kind i + 1.
  void write_records(std::size_t n, std::string tail = {}) {
    std::string file;
    for (std::size_t i = 0; i < n; ++i) {
      ScheduleRecord r = sample();
      r.kind = static_cast<std::uint16_t>(i + 1);
      file += bytes_of(encode_record(r));
    }
    dir_.write("KELPDAY.DAT", file + tail);
  }
  testing::ScratchDir dir_;
};

TEST_F(DataFileTest, WalkStopsAtTheFirstIncompleteRecord) {
  struct Case {
    std::size_t records;
    std::size_t extra;  // bytes of an incomplete last record
  };
  // The tails run from 1 byte to 33, one short of a whole record; neither may count as a record.
  const Case cases[] = {{0, 0}, {3, 0}, {2, 32}, {1, 1}, {0, 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.records << " records + " << c.extra);
    write_records(c.records, std::string(c.extra, 'z'));
    ASSERT_TRUE(data_file_open_update());
    std::size_t walked = 0;
    // The failed read that ends the walk may already have put tail bytes into current_record, so
    // its kind is checked only inside the loop.
    while (record_read(walked) == 0) {
      EXPECT_EQ(current_record.kind, walked + 1);
      ++walked;
    }
    EXPECT_EQ(walked, c.records);
    EXPECT_EQ(record_count(), c.records);
    data_file.close();
  }
}

TEST_F(DataFileTest, AppendingReplacesAnIncompleteRecord) {
  write_records(2, std::string(32, 'z'));  // 100 bytes
  ASSERT_TRUE(data_file_open_update());
  current_record = sample();
  current_record.kind = 9;
  // Two whole records make the index 2: the write covers bytes 68 to 101, and the file grows from
  // 100 bytes to 102.
  ASSERT_EQ(record_write(record_count()), 0);
  EXPECT_EQ(data_file.size(), 3 * kRecordSize);
  ASSERT_EQ(record_read(2), 0);
  EXPECT_EQ(current_record.kind, 9);
  ASSERT_EQ(record_read(0), 0);  // reads and writes alternate on one handle
  EXPECT_EQ(current_record.kind, 1);
  ASSERT_EQ(record_write(3), 0);
  EXPECT_EQ(record_count(), 4u);
}

TEST_F(DataFileTest, FailedAppendLeavesNoPartOfARecord) {
  struct Case {
    const char* what;
    std::string tail;
    std::uint64_t limit;  // bytes the "disk" lets the file reach
  };
  const Case cases[] = {
      {"half a record fits", "", 120 * kRecordSize + 16},
      {"nothing fits", "", 120 * kRecordSize},
      {"over an incomplete tail", "tail", 120 * kRecordSize + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_records(120, c.tail);
    const std::string before = dir_.read("KELPDAY.DAT").value();
    ASSERT_TRUE(data_file_open_update());
    current_record = sample();
    IoResult<> appended;
    {
      testing::ScopedFileSizeLimit full(c.limit);
      appended = record_append();
    }
    ASSERT_FALSE(appended.ok());
    EXPECT_EQ(appended.failure().err, EFBIG);  // the write's reason, not the clean-up's
    EXPECT_EQ(appended.failure().name, "KELPDAY.DAT");
    data_file.close();
    EXPECT_EQ(dir_.read("KELPDAY.DAT").value().size(), before.size());
    // The next append lands where the failed one would have.
    ASSERT_TRUE(data_file_open_update());
    current_record.kind = 42;
    ASSERT_TRUE(record_append().ok());
    EXPECT_EQ(record_count(), 121u);
    ASSERT_EQ(record_read(120), 0);
    EXPECT_EQ(current_record.kind, 42);
    data_file.close();
  }
  EXPECT_FALSE(record_append().ok());  // no file open
}

TEST_F(DataFileTest, ShortReadLeavesTheRestOfTheBuffer) {
  write_records(1, "PARTIAL");
  ASSERT_TRUE(data_file_open_update());
  current_record = sample();
  current_record.display_name.fill('q');
  // Record 1 has only the 7 bytes of PARTIAL. The last two q of the name and the whole of
  // next_index must come through from the buffer.
  EXPECT_EQ(record_read(1), 1);
  EXPECT_EQ(std::string(current_record.display_name.data(), 9), "PARTIALqq");
  EXPECT_EQ(current_record.next_index, 0xfffe);
}

TEST_F(DataFileTest, WideOffsetsNeverReachAnotherRecord) {
  write_records(1);
  ASSERT_TRUE(data_file_open_update());
  current_record = sample();
  current_record.kind = 77;
  // 1928 * 34 does not fit 16 bits; it must not wrap onto record 0.
  ASSERT_EQ(record_write(1928), 0);
  // 1928 * 34 is 65552, which is 16 more than 65536, so an offset cut to 16 bits would have hit
  // byte 16, inside record 0.
  EXPECT_EQ(data_file.size(), 1929 * kRecordSize);
  ASSERT_EQ(record_read(0), 0);
  EXPECT_EQ(current_record.kind, 1);
  ASSERT_EQ(record_read(1928), 0);
  EXPECT_EQ(current_record.kind, 77);
  EXPECT_EQ(record_read(1927), 0);  // the gap reads as zero records
  EXPECT_EQ(current_record.kind, 0);
  EXPECT_EQ(record_read(UINT64_MAX), 1);
  // This index times 34 still fits an unsigned 64-bit number but is above INT64_MAX, so it tests
  // the limit on the offset and not just the wrap.
  EXPECT_EQ(record_write(UINT64_MAX / 34), 1);
}

TEST_F(DataFileTest, ClosedFileFails) {
  // SetUp has closed data_file and nothing opens it here; the count of 0 comes from a size that
  // cannot be had.
  EXPECT_EQ(record_read(0), 1);
  EXPECT_EQ(record_write(0), 1);
  EXPECT_EQ(record_count(), 0u);
}

TEST_F(DataFileTest, CreateEmptyAndOpenForUpdate) {
  // Opening for update does not create the file, so it fails in the empty directory until
  // data_file_create_empty has run.
  EXPECT_FALSE(data_file_open_update());
  ASSERT_TRUE(data_file_create_empty());
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "");
  ASSERT_TRUE(data_file_open_update());
  EXPECT_EQ(record_read(0), 1);
  data_file.close();
  write_records(2);
  ASSERT_TRUE(data_file_create_empty());  // cuts an existing file
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "");
  dir_.write("kelpday.dat", "");
  // With the upper-case file gone, only the lower-case name is left to be found.
  std::remove(dir_.at("KELPDAY.DAT").c_str());
  EXPECT_TRUE(data_file_open_update());  // found without regard to case
  EXPECT_EQ(data_file.host_path(), "kelpday.dat");
}

}  // namespace
}  // namespace kelpday
