#include "cli/schedule_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

TEST(ScheduleFiles, NamesInAnyCase) {
  for (const char* name : {"KELPDAY.DAT", "kelpday.cfg", "KelpDay.Lck", "KELPDAY.BAK",
                           "KELPDAY.RUN", "kdytemp.220", "KELPDAY.NEW"}) {
    EXPECT_TRUE(is_schedule_file_name(name)) << name;
  }
  for (const char* name : {"KELPDAY", "KELPDAY.", "XKELPDAY.DAT", "KDYTEMP.221", "out.jsonl"}) {
    EXPECT_FALSE(is_schedule_file_name(name)) << name;
  }
}

TEST(ScheduleFiles, AnyPathToOneOfThemByNameOrInode) {
  testing::ScratchDir dir;
  dir.write("KELPDAY.DAT", "records");
  dir.mkdir("sub");
  dir.mkdir("other");
  dir.write("other/plain", "x");
  ASSERT_EQ(::link(dir.at("KELPDAY.DAT").c_str(), dir.at("other/hard").c_str()), 0);
  ASSERT_EQ(::symlink("../KELPDAY.DAT", dir.at("other/soft").c_str()), 0);
  for (const std::string& path :
       {std::string("KELPDAY.DAT"), std::string("./KELPDAY.DAT"), std::string("sub/../KELPDAY.DAT"),
        dir.at("KELPDAY.DAT"), std::string("other/hard"), std::string("other/soft"),
        std::string("KELPDAY.RUN"), std::string("./kdytemp.220")}) {
    EXPECT_TRUE(is_schedule_file(path)) << path;
  }
  // other/KELPDAY.DAT has the right name in the wrong directory, and sub is an existing entry
  // whose name and inode match none of the files.
  for (const std::string& path : {std::string("other/plain"), std::string("other/KELPDAY.DAT"),
                                  std::string("out.jsonl"), std::string("sub")}) {
    EXPECT_FALSE(is_schedule_file(path)) << path;
  }
}

}  // namespace
}  // namespace kelpday
