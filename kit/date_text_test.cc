/*
 * Pins the long form in a first, a middle and a last month, with days left unpadded.
 */
#include "kit/date_text.h"

#include <gtest/gtest.h>

namespace kelpday::kit {
namespace {

TEST(DateText, LongForm) {
  EXPECT_EQ(date_text(make_date(2027, 1, 4)), "January 4, 2027");
  EXPECT_EQ(date_text(make_date(1999, 12, 31)), "December 31, 1999");
  EXPECT_EQ(date_text(make_date(2024, 9, 15)), "September 15, 2024");
}

}  // namespace
}  // namespace kelpday::kit
