#include "platform/screen_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

TEST(ScreenFile, ReadsTheFileUpToTheMost) {
  testing::ScratchDir dir;
  std::string bytes, reason;
  dir.write("WELC.C1", std::string("\x1B[1;33mHi\0there", 15));
  ASSERT_TRUE(read_screen_file("welc.c1", bytes, reason)) << reason;
  EXPECT_EQ(bytes, std::string("\x1B[1;33mHi\0there", 15));

  dir.write("BIG.CLR", std::string(kMaxScreenBytes + 70000, 'x'));
  ASSERT_TRUE(read_screen_file("BIG.CLR", bytes, reason)) << reason;
  EXPECT_EQ(bytes.size(), kMaxScreenBytes);
}

TEST(ScreenFile, SaysWhyAFileCannotBeRead) {
  testing::ScratchDir dir;
  dir.mkdir("DIR.CLR");
  std::string bytes = "old", reason;
  EXPECT_FALSE(read_screen_file("GONE.CLR", bytes, reason));
  EXPECT_EQ(reason, "GONE.CLR: No such file or directory");
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(read_screen_file("DIR.CLR", bytes, reason));
  EXPECT_EQ(reason, "DIR.CLR: Is a directory");
}

}  // namespace
}  // namespace kelpday
