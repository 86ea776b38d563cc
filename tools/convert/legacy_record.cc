/*
 * Moves a schedule record between its struct form and its 70-byte image, field by field through
 * one table of offsets that both directions share, so struct padding and host byte order never
 * reach the file. Encoding starts from a zeroed array and decoding reads from a bare pointer.
 * Neither rejects odd values; sorting out record types is left to convert_legacy.
 */
#include "tools/convert/legacy_record.h"

#include <cstring>

#include "platform/coding.h"

namespace kelpday {
namespace {
constexpr std::size_t kRecordTypeOffset = 0;
constexpr std::size_t kFileCountOffset = 2;
constexpr std::size_t kNextIndexOffset = 4;
constexpr std::size_t kBbsOnlyOffset = 6;
constexpr std::size_t kSourceNameOffset = 8;
// From here each offset is the previous one plus that field's width: 8 + 9 = 17, then 17 + 40 =
// 57. A changed width shifts every later field and trips the assertions.
constexpr std::size_t kDisplayPathOffset = kSourceNameOffset + kNameField;
constexpr std::size_t kOnDayOffset = kDisplayPathOffset + kLegacyPathField;
constexpr std::size_t kOnMonthOffset = kOnDayOffset + 1;
constexpr std::size_t kDisplayNameOffset = kOnMonthOffset + 1;
constexpr std::size_t kOffDayOffset = kDisplayNameOffset + kNameField;
constexpr std::size_t kOffMonthOffset = kOffDayOffset + 1;
static_assert(kDisplayPathOffset == 17 && kOnDayOffset == 57 && kDisplayNameOffset == 59);
static_assert(kOffMonthOffset + 1 == kLegacyRecordSize);
}  // namespace

std::array<std::uint8_t, kLegacyRecordSize> encode_legacy(const LegacyScheduleRecord& r) {
  std::array<std::uint8_t, kLegacyRecordSize> b{};
  std::uint8_t* p = b.data();
  put_u16le(p + kRecordTypeOffset, r.record_type);
  put_u16le(p + kFileCountOffset, r.file_count);
  put_u16le(p + kNextIndexOffset, r.next_index);
  put_u16le(p + kBbsOnlyOffset, r.bbs_only);
  // Copies the full field, not just the text, so bytes after a NUL survive a round trip.
  std::memcpy(p + kSourceNameOffset, r.source_name.data(), kNameField);
  std::memcpy(p + kDisplayPathOffset, r.display_path.data(), kLegacyPathField);
  p[kOnDayOffset] = static_cast<std::uint8_t>(r.on_day);
  p[kOnMonthOffset] = static_cast<std::uint8_t>(r.on_month);
  std::memcpy(p + kDisplayNameOffset, r.display_name.data(), kNameField);
  p[kOffDayOffset] = static_cast<std::uint8_t>(r.off_day);
  p[kOffMonthOffset] = static_cast<std::uint8_t>(r.off_month);
  return b;
}

// The caller must supply 70 readable bytes, since no length is passed.
LegacyScheduleRecord decode_legacy(const std::uint8_t* p) {
  LegacyScheduleRecord r;
  r.record_type = get_u16le(p + kRecordTypeOffset);
  r.file_count = get_u16le(p + kFileCountOffset);
  r.next_index = get_u16le(p + kNextIndexOffset);
  r.bbs_only = get_u16le(p + kBbsOnlyOffset);
  std::memcpy(r.source_name.data(), p + kSourceNameOffset, kNameField);
  std::memcpy(r.display_path.data(), p + kDisplayPathOffset, kLegacyPathField);
  // The cast restores the sign: byte 0xff becomes -1, which widen later extends to 0xffff.
  r.on_day = static_cast<std::int8_t>(p[kOnDayOffset]);
  r.on_month = static_cast<std::int8_t>(p[kOnMonthOffset]);
  std::memcpy(r.display_name.data(), p + kDisplayNameOffset, kNameField);
  r.off_day = static_cast<std::int8_t>(p[kOffDayOffset]);
  r.off_month = static_cast<std::int8_t>(p[kOffMonthOffset]);
  return r;
}

std::string legacy_path_text(const LegacyScheduleRecord& r) { return field_text(r.display_path); }

}  // namespace kelpday
