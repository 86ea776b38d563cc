// The schedule data file "KELPDAY.DAT": 34-byte ScheduleRecords, no header.
//
// Offset Size Field
//      0    9 display_name       NUL-terminated, at most 8 characters
//      9    9 source_name        NUL-terminated, at most 8 characters
//     18    2 kind               1 rotate, 2 move, 3 copy, 4 delete, 0 deleted
//     20    2 rotation_mode      1 every N days, 2 weekday, other every run
//     22    2 rotation_arg
//     24    2 last_run_or_month  rotate: day_stamp of last run; others: month
//     26    2 day
//     28    2 bbs_only
//     30    2 file_count
//     32    2 next_index
// Integers are u16 little-endian. Record i is at byte i * 34 (a 64-bit
// offset). Bytes after a name's NUL are kept as read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace kelpday {

constexpr std::size_t kNameField = 9;
constexpr std::size_t kRecordSize = 2 * kNameField + 8 * 2;
static_assert(kRecordSize == 34);
constexpr const char* kDataFileName = "KELPDAY.DAT";
// The schedule that a conversion or an import replaced.
constexpr const char* kBackupFileName = "KELPDAY.BAK";

using NameField = std::array<char, kNameField>;

struct ScheduleRecord {
  NameField display_name{};
  NameField source_name{};
  std::uint16_t kind = 0;
  std::uint16_t rotation_mode = 0;
  std::uint16_t rotation_arg = 0;
  std::uint16_t last_run_or_month = 0;
  std::uint16_t day = 0;
  std::uint16_t bbs_only = 0;
  std::uint16_t file_count = 0;
  std::uint16_t next_index = 0;
};

std::array<std::uint8_t, kRecordSize> encode_record(const ScheduleRecord& r);
ScheduleRecord decode_record(const std::uint8_t* bytes);

// The text of a name field up to its NUL (all 9 bytes when there is none).
std::string name_text(const NameField& field);
// Stores at most 8 characters and a NUL, leaving the bytes behind unchanged.
void set_name_text(NameField& field, std::string_view text);

// The program's record buffer and open data file.
extern ScheduleRecord current_record;
extern File data_file;

// 0 success, 1 failure (seek failed, or fewer than 34 bytes).
int record_read(std::uint64_t index);
// 0 success, 1 failure.
int record_write(std::uint64_t index);
// The same for any open data file and record.
int record_write(File& file, std::uint64_t index, const ScheduleRecord& record);
// Number of whole records in data_file (its length divided by 34).
std::uint64_t record_count();
// Writes current_record after the last whole record of data_file (over an
// incomplete tail); the write's failure, if any. A failed append (a full
// disk) is cut back to the file's old length, so no part of a record stays
// behind to shift the records appended after it.
IoResult<> record_append();

// Opens "KELPDAY.DAT" for update (rb+) as data_file: true when open.
bool data_file_open_update();
// Creates "KELPDAY.DAT" empty (wb+) and closes it.
IoResult<> data_file_create_empty();

// Clears current_record and closes data_file (for tests).
void record_reset();

}  // namespace kelpday
