/*
 * Words two warnings about one limit, a full one and a short one for a popup; 1928 records still
 * give an empty string, 1929 do not.
 */
#include "common/dos_record_limit.h"

namespace kelpday {

std::string dos_record_limit_warning(std::uint64_t records) {
  if (records <= kDosRecordLimit) return {};
  return "the schedule holds " + std::to_string(records) +
         " records, more than the 1,928 that the DOS programs can address: a DOS KELPDAY or "
         "KDYPACK must not use it";
}

std::string dos_record_limit_popup(std::uint64_t records) {
  if (records <= kDosRecordLimit) return {};
  return std::to_string(records) + " records: DOS KELPDAY reads 1,928 at most";
}

}  // namespace kelpday
