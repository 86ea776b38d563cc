#include "common/dos_record_limit.h"

#include <gtest/gtest.h>

#include "common/record.h"

namespace kelpday {
namespace {

TEST(DosRecordLimit, WarnsPastTheLastAddressableRecord) {
  // The last record that a 16-bit offset reaches starts at byte 65,518;
  // the offset of the next one wraps.
  EXPECT_LE((kDosRecordLimit - 1) * kRecordSize, 0xFFFFu);
  EXPECT_GT(kDosRecordLimit * kRecordSize, 0xFFFFu);
  for (std::uint64_t n : {0u, 1u, 1927u, 1928u}) {
    EXPECT_EQ(dos_record_limit_warning(n), "") << n;
    EXPECT_EQ(dos_record_limit_popup(n), "") << n;
  }
  EXPECT_EQ(dos_record_limit_warning(1929),
            "the schedule holds 1929 records, more than the 1,928 that the DOS programs can "
            "address: a DOS KELPDAY or KDYPACK must not use it");
  EXPECT_EQ(dos_record_limit_popup(100000), "100000 records: DOS KELPDAY reads 1,928 at most");
  EXPECT_LE(dos_record_limit_popup(100000).size(), 60u);
}

}  // namespace
}  // namespace kelpday
