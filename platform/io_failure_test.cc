#include "platform/io_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/file_test_fixture.h"

namespace kelpday {
namespace {

TEST(IoFailure, MessageIsTheNameAndTheReason) {
  struct Case {
    IoFailure failure;
    std::string message;
  };
  const Case cases[] = {
      {{"NEWS.BBS", ENOENT, {}}, std::string("NEWS.BBS: ") + std::strerror(ENOENT)},
      {{"C:\\BBS\\MENU.CLR", ENOSPC, {}},
       std::string("C:\\BBS\\MENU.CLR: ") + std::strerror(ENOSPC)},
      // A reason of the system's own is told instead of the errno's.
      {{"NEWS.BBS", EINVAL, "ambiguous: NEWS.BBS and news.bbs"},
       "NEWS.BBS: ambiguous: NEWS.BBS and news.bbs"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.failure.message(), c.message);
}

TEST(IoResult, HoldsAValueOrTheFailure) {
  const IoResult<std::uint64_t> value = std::uint64_t{7};
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 7u);
  const IoResult<std::uint64_t> failed = IoFailure{"X.DAT", EIO, {}};
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.failure().name, "X.DAT");
  const IoResult<> done;
  EXPECT_TRUE(done.ok());
  const IoResult<> refused = IoFailure{"Y.DAT", EACCES, {}};
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().err, EACCES);
}

// Each file keeps its own failure: a later failure of another file leaves
// the first one naming its file.
TEST_F(FileTest, EachFileKeepsItsOwnFailure) {
  File first;
  File second;
  EXPECT_FALSE(first.open("FIRST.DAT", "rb"));
  EXPECT_FALSE(second.open("NODIR\\SECOND.DAT", "wb"));
  EXPECT_EQ(first.failure().name, "FIRST.DAT");
  EXPECT_EQ(first.failure().err, ENOENT);
  EXPECT_EQ(second.failure().name, "NODIR\\SECOND.DAT");
  // A new open starts without a failure.
  dir_.write("FIRST.DAT", "x");
  ASSERT_TRUE(first.open("FIRST.DAT", "rb"));
  EXPECT_EQ(first.failure().err, 0);
  EXPECT_EQ(first.failure().detail, "");
}

}  // namespace
}  // namespace kelpday
