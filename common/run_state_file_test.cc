#include "common/run_state_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

TEST(RunStateFile, ReadsTheWholeFileAndReplacesIt) {
  testing::ScratchDir dir;
  IoResult<std::optional<std::string>> none = read_run_state_text();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  // Longer than a block of the read.
  const std::string text = "2027-01-01\r\n" + std::string(100000, 'x') + "\r\n";
  ASSERT_TRUE(replace_run_state_text(text));
  EXPECT_EQ(dir.read(kRunStateFileName), text);
  IoResult<std::optional<std::string>> read = read_run_state_text();
  ASSERT_TRUE(read);
  EXPECT_EQ(**read, text);
}

TEST(RunStateFile, AFileOfTwoNamesIsNotRead) {
  testing::ScratchDir dir;
  dir.write("OTHER", "2027-01-01\r\n");
  ASSERT_EQ(::link(dir.at("OTHER").c_str(), dir.at(kRunStateFileName).c_str()), 0);
  const IoResult<std::optional<std::string>> read = read_run_state_text();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.failure().message(), "KELPDAY.RUN: has 2 links");
}

TEST(RunStateFile, ADirectoryIsAFailure) {
  testing::ScratchDir dir;
  dir.mkdir(kRunStateFileName);
  const IoResult<std::optional<std::string>> read = read_run_state_text();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.failure().err, EISDIR);
  EXPECT_FALSE(replace_run_state_text("2027-01-01\r\n"));
}

}  // namespace
}  // namespace kelpday
