#include "platform/stale_replacements.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file_test_fixture.h"
#include "platform/replacement_file.h"

namespace kelpday {
namespace {

TEST_F(FileTest, StaleReplacementsAreRemovedAndNothingElse) {
  dir_.mkdir("DISP");
  for (const char* name : {".kelpday-abc123", ".kelpday-ZZ9x0Q"})
    dir_.write(std::string("DISP/") + name, "stale");
  // Not of the pattern, or not a regular file: left alone.
  const char* kept[] = {".kelpday-abc12", ".kelpday-abc1234", ".kelpday-ab.123", "kelpday-abc123",
                        "NEWS.BBS"};
  for (const char* name : kept) dir_.write(std::string("DISP/") + name, "keep");
  dir_.mkdir("DISP/.kelpday-dir000");
  dir_.write("TARGET", "target");
  ASSERT_EQ(::symlink("../TARGET", dir_.at("DISP/.kelpday-lnk000").c_str()), 0);

  EXPECT_EQ(*remove_stale_replacements("disp\\"), 2u);
  EXPECT_FALSE(dir_.exists("DISP/.kelpday-abc123"));
  EXPECT_FALSE(dir_.exists("DISP/.kelpday-ZZ9x0Q"));
  for (const char* name : kept) EXPECT_EQ(dir_.read(std::string("DISP/") + name), "keep") << name;
  EXPECT_TRUE(dir_.exists("DISP/.kelpday-dir000"));
  EXPECT_EQ(dir_.read("DISP/.kelpday-lnk000"), "target");
  EXPECT_EQ(*remove_stale_replacements("DISP"), 0u);

  const IoResult<std::size_t> missing = remove_stale_replacements("NODIR");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().name, "NODIR");
  EXPECT_EQ(missing.failure().err, ENOENT);
}

TEST_F(FileTest, AReplacementUnderWayIsNotStale) {
  dir_.mkdir("DISP");
  ReplacementFile live;
  ASSERT_TRUE(live.begin("DISP\\NEWS.BBS"));
  ASSERT_EQ(live.write("new", 3), 3u);
  EXPECT_EQ(*remove_stale_replacements("DISP"), 0u);
  ASSERT_TRUE(live.commit());
  EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "new");
}

}  // namespace
}  // namespace kelpday
