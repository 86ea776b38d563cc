#include "cli/text_spool.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace kelpday {
namespace {

TEST(TextSpool, TellsWhatWaitsOnceAndDropsWhatDidNotStand) {
  TextSpool spool;
  std::ostringstream out;
  spool.stream() << "dropped, a longer text than what follows\n";
  spool.drop();
  spool.stream() << "day 1\n" << 2 << '\n';
  spool.tell(out);
  EXPECT_EQ(out.str(), "day 1\n2\n");
  spool.tell(out);
  EXPECT_EQ(out.str(), "day 1\n2\n");
  // More than one block of the copy.
  const std::string big(200000, 'x');
  spool.stream() << big;
  spool.tell(out);
  EXPECT_EQ(out.str(), "day 1\n2\n" + big);
}

}  // namespace
}  // namespace kelpday
