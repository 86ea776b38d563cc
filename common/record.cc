#include "common/record.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/coding.h"

namespace kelpday {

ScheduleRecord current_record;
File data_file;

namespace {
constexpr std::size_t kDisplayNameOffset = 0;
constexpr std::size_t kSourceNameOffset = kNameField;
constexpr std::size_t kKindOffset = 2 * kNameField;
constexpr std::size_t kRotationModeOffset = kKindOffset + 2;
constexpr std::size_t kRotationArgOffset = kKindOffset + 4;
constexpr std::size_t kLastRunOrMonthOffset = kKindOffset + 6;
constexpr std::size_t kDayOffset = kKindOffset + 8;
constexpr std::size_t kBbsOnlyOffset = kKindOffset + 10;
constexpr std::size_t kFileCountOffset = kKindOffset + 12;
constexpr std::size_t kNextIndexOffset = kKindOffset + 14;
static_assert(kNextIndexOffset + 2 == kRecordSize);

// The byte offset of a record, or false when it does not fit a file offset.
bool record_offset(std::uint64_t index, std::uint64_t& offset) {
  // The largest index whose offset fits a signed 64-bit number. Checking before the multiplication
  // means that the product cannot wrap onto an earlier record.
  constexpr std::uint64_t kMaxIndex = static_cast<std::uint64_t>(INT64_MAX) / kRecordSize;
  if (index > kMaxIndex) return false;
  offset = index * kRecordSize;
  return true;
}
}  // namespace

std::array<std::uint8_t, kRecordSize> encode_record(const ScheduleRecord& r) {
  std::array<std::uint8_t, kRecordSize> b{};
  std::uint8_t* p = b.data();
  std::memcpy(p + kDisplayNameOffset, r.display_name.data(), kNameField);
  std::memcpy(p + kSourceNameOffset, r.source_name.data(), kNameField);
  put_u16le(p + kKindOffset, r.kind);
  put_u16le(p + kRotationModeOffset, r.rotation_mode);
  put_u16le(p + kRotationArgOffset, r.rotation_arg);
  put_u16le(p + kLastRunOrMonthOffset, r.last_run_or_month);
  put_u16le(p + kDayOffset, r.day);
  put_u16le(p + kBbsOnlyOffset, r.bbs_only);
  put_u16le(p + kFileCountOffset, r.file_count);
  put_u16le(p + kNextIndexOffset, r.next_index);
  return b;
}

ScheduleRecord decode_record(const std::uint8_t* p) {
  ScheduleRecord r;
  std::memcpy(r.display_name.data(), p + kDisplayNameOffset, kNameField);
  std::memcpy(r.source_name.data(), p + kSourceNameOffset, kNameField);
  r.kind = get_u16le(p + kKindOffset);
  r.rotation_mode = get_u16le(p + kRotationModeOffset);
  r.rotation_arg = get_u16le(p + kRotationArgOffset);
  r.last_run_or_month = get_u16le(p + kLastRunOrMonthOffset);
  r.day = get_u16le(p + kDayOffset);
  r.bbs_only = get_u16le(p + kBbsOnlyOffset);
  r.file_count = get_u16le(p + kFileCountOffset);
  r.next_index = get_u16le(p + kNextIndexOffset);
  return r;
}

std::string name_text(const NameField& field) { return field_text(field); }

void set_name_text(NameField& field, std::string_view text) {
  // One byte is kept for the NUL: of the 11 characters of TOOLONGNAME, 8 are stored and the NUL
  // goes into field[8].
  const std::size_t n = std::min(text.size(), kNameField - 1);
  std::copy_n(text.begin(), n, field.begin());
  field[n] = '\0';
}

int record_read(std::uint64_t index) {
  std::uint64_t offset = 0;
  if (!record_offset(index, offset) || !data_file.seek(offset)) return 1;
  // A short read leaves the bytes that came over what the buffer held.
  std::array<std::uint8_t, kRecordSize> bytes = encode_record(current_record);
  // After a read of 7 bytes, the first 7 of display_name are new and the other 27 of the record
  // are the old ones, so current_record can change even when 1 is returned.
  std::size_t got = data_file.read(bytes.data(), bytes.size());
  current_record = decode_record(bytes.data());
  return got == kRecordSize ? 0 : 1;
}

int record_write(std::uint64_t index) { return record_write(data_file, index, current_record); }

int record_write(File& file, std::uint64_t index, const ScheduleRecord& record) {
  std::uint64_t offset = 0;
  if (!record_offset(index, offset) || !file.seek(offset)) return 1;
  const std::array<std::uint8_t, kRecordSize> bytes = encode_record(record);
  return file.write(bytes.data(), bytes.size()) == kRecordSize ? 0 : 1;
}

std::uint64_t record_count() {
  // The division drops an incomplete tail: 100 bytes give 2. A size that cannot be had gives 0,
  // the same as an empty file.
  std::optional<std::uint64_t> size = data_file.size();
  return size ? *size / kRecordSize : 0;
}

IoResult<> record_append() {
  const std::optional<std::uint64_t> old_size = data_file.size();
  if (!old_size) return IoFailure{data_file.name(), data_file.is_open() ? errno : EBADF, {}};
  if (record_write(*old_size / kRecordSize) == 0) return {};
  // The failure stays the one to report, not the clean-up's.
  IoFailure cause = data_file.failure();
  (void)data_file.truncate(*old_size);
  return cause;
}

// KELPDAY.DAT is written in place: only a file of one name, through no
// link of another user's (File::Links::own).
bool data_file_open_update() { return data_file.open(kDataFileName, "rb+", File::Links::own); }

IoResult<> data_file_create_empty() {
  File f;
  if (!f.open(kDataFileName, "wb+", File::Links::own) || !f.close()) return f.failure();
  return {};
}

void record_reset() {
  current_record = ScheduleRecord{};
  data_file.close();
}

}  // namespace kelpday
