#include "platform/descriptor_room.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kelpday {
namespace {

TEST(DescriptorRoom, CountsTheDescriptorsOpenAgainstTheHardLimit) {
  const std::optional<DescriptorRoom> before = descriptor_room();
  ASSERT_TRUE(before);
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY) {
    EXPECT_EQ(before->limit, limit.rlim_max);
  }
  const int a = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int b = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  const std::optional<DescriptorRoom> after = descriptor_room();
  ::close(a);
  ::close(b);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->open, before->open + 2);
  EXPECT_EQ(after->free() + 2, before->free());
}

}  // namespace
}  // namespace kelpday
