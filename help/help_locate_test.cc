/*
 * Checks the search order and the reads by offset on real files in a scratch directory, telling
 * the copies of the help file apart by their contents.
 */
#include "help/help_locate.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ScratchDir;

// The bytes of the file that was found, "" when none was.
std::string found(const std::vector<std::string>& dirs) {
  auto host = locate_help_file("KELPDAY.HLP", dirs);
  if (!host) return "";
  FileHelpSource src;
  EXPECT_TRUE(src.open(*host));
  std::uint8_t b[16] = {};
  // read_at fills b while the arguments are evaluated, before the string copies from it.
  return std::string(reinterpret_cast<char*>(b), src.read_at(0, b, sizeof b));
}

TEST(HelpLocate, CurrentDirectoryFirstThenTheDataDirectories) {
  ScratchDir dir;
  dir.mkdir("share");
  dir.mkdir("bin");
  const std::vector<std::string> dirs = {dir.at("share"), dir.at("bin")};

  // Files are added from the last place searched to the first, so each new one must win over those
  // already there.
  EXPECT_EQ(found(dirs), "");
  dir.write("bin/KELPDAY.HLP", "bin");
  EXPECT_EQ(found(dirs), "bin");
  dir.write("share/KELPDAY.HLP", "share");
  EXPECT_EQ(found(dirs), "share");
  // In the current directory the name is looked up as DOS does.
  dir.write("kelpday.hlp", "here");
  EXPECT_EQ(found(dirs), "here");
}

TEST(HelpLocate, OnlyRegularFilesCount) {
  ScratchDir dir;
  dir.mkdir("KELPDAY.HLP");
  dir.mkdir("data");
  dir.mkdir("data/KELPDAY.HLP");
  // Directories bear the file's name in both places, and the empty entry is skipped.
  EXPECT_FALSE(locate_help_file("KELPDAY.HLP", {dir.at("data"), ""}).has_value());
}

TEST(HelpLocate, ProgramDirectoriesAreSearched) {
  auto dirs = default_help_dirs();
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], KELPDAY_DATADIR);
  EXPECT_EQ(dirs[1], dirs[2] + "/../share/kelpday");
  // The test program itself must lie in the directory reported as the program's own.
  EXPECT_TRUE(std::ifstream(dirs[2] + "/help_test").good()) << dirs[2];
}

TEST(FileHelpSource, ReadsByOffset) {
  ScratchDir dir;
  dir.write("F", "0123456789");
  FileHelpSource src;
  EXPECT_FALSE(src.open(dir.at("missing")));
  std::uint8_t b[4] = {};
  EXPECT_EQ(src.read_at(0, b, 4), 0u);
  ASSERT_TRUE(src.open(dir.at("F")));
  // Only bytes 8 and 9 are left of the ten.
  EXPECT_EQ(src.read_at(8, b, 4), 2u);
  EXPECT_EQ(b[0], '8');
  EXPECT_EQ(src.read_at(10, b, 4), 0u);
  EXPECT_EQ(src.read_at(0xFFFFFFFFu, b, 4), 0u);
}

}  // namespace
}  // namespace kelpday
