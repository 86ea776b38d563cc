// The schedule of the previous release: "KELPDAY.CFG" as a plain sequence of
// 70-byte LegacyScheduleRecords, record n at byte n * 70, no header.
//
// Offset Size Field
//      0    2 record_type   u16 LE: 1 rotated file, 2 online for a period,
//                           anything else is not converted
//      2    2 file_count    u16 LE: rotated, number of numbered alternatives
//      4    2 next_index    u16 LE: rotated, the alternative installed next
//      6    2 bbs_only      u16 LE: nonzero, only the .BBS variant
//      8    9 source_name   NUL-terminated, at most 8 characters
//     17   40 display_path  NUL-terminated, at most 39 characters
//     57    1 on_day        signed byte: period, day it goes online
//     58    1 on_month      signed byte: period, month it goes online
//     59    9 display_name  NUL-terminated, at most 8 characters
//     68    1 off_day       signed byte: period, day it goes offline
//     69    1 off_month     signed byte: period, month it goes offline
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/record.h"

namespace kelpday {

constexpr std::size_t kLegacyPathField = 40;
constexpr std::size_t kLegacyRecordSize = 4 * 2 + 2 * kNameField + kLegacyPathField + 4;
static_assert(kLegacyRecordSize == 70);

struct LegacyScheduleRecord {
  std::uint16_t record_type = 0;
  std::uint16_t file_count = 0;
  std::uint16_t next_index = 0;
  std::uint16_t bbs_only = 0;
  NameField source_name{};
  std::array<char, kLegacyPathField> display_path{};
  std::int8_t on_day = 0;
  std::int8_t on_month = 0;
  NameField display_name{};
  std::int8_t off_day = 0;
  std::int8_t off_month = 0;
};

std::array<std::uint8_t, kLegacyRecordSize> encode_legacy(const LegacyScheduleRecord& r);
LegacyScheduleRecord decode_legacy(const std::uint8_t* bytes);

// The text of the display_path field up to its NUL (all 40 bytes without one).
std::string legacy_path_text(const LegacyScheduleRecord& r);

// A signed byte as the 16-bit field it is stored in.
inline std::uint16_t widen(std::int8_t b) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(b));
}

// The records that one legacy record becomes, written through `write` with
// `current` as the buffer: a rotated file gives one rotate record, a period
// gives a copy-online record and a delete-offline record. Fields that the
// mapping does not set keep what `current` held. Returns how many were
// written (0 for a type that is not converted).
template <typename Write>
int convert_legacy(const LegacyScheduleRecord& legacy, ScheduleRecord& current, Write&& write) {
  switch (legacy.record_type) {
    case 1:
      current.display_name = legacy.display_name;
      current.source_name = legacy.source_name;
      current.kind = 1;
      current.bbs_only = legacy.bbs_only;
      current.rotation_mode = 0;  // every run
      current.rotation_arg = 0;
      current.file_count = legacy.file_count;
      current.next_index = legacy.next_index;
      current.last_run_or_month = 0;
      write();
      return 1;
    case 2:
      current.bbs_only = legacy.bbs_only;
      current.display_name = legacy.display_name;
      current.source_name = legacy.source_name;
      current.kind = 3;  // copy online
      current.last_run_or_month = widen(legacy.on_month);
      current.day = widen(legacy.on_day);
      write();
      current.display_name = legacy.display_name;
      current.kind = 4;  // delete offline
      current.last_run_or_month = widen(legacy.off_month);
      current.day = widen(legacy.off_day);
      write();
      return 2;
    default:
      return 0;
  }
}

}  // namespace kelpday
