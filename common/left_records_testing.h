// For tests: KELPDAY.RUN as a run on a day leaves it, from the bytes of the
// KELPDAY.DAT it left.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/left_records.h"

namespace kelpday::testing {

inline std::string ran_state(const std::string& date, std::string_view data_bytes) {
  std::vector<ScheduleRecord> records;
  for (std::size_t at = 0; at + kRecordSize <= data_bytes.size(); at += kRecordSize) {
    records.push_back(decode_record(reinterpret_cast<const std::uint8_t*>(data_bytes.data()) + at));
  }
  return date + "\r\n" + format_left_line(left_records(date, records)) + "\r\n";
}

}  // namespace kelpday::testing
