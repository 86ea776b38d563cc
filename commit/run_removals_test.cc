#include "commit/run_removals.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/scratch_dir.h"

namespace kelpday::testing {
namespace {

TEST(RunRemovals, RemovesInTheHeldDirectoryAsDeleteFileWould) {
  ScratchDir dir;
  dir.mkdir("DISP");
  dir.write("DISP/news.bbs", "news");
  dir.write("DISP/MENU.BBS", "menu");
  dir.write("DISP/LOCKED.BBS", "kept");
  ::chmod(dir.at("DISP/LOCKED.BBS").c_str(), 0444);
  auto held = std::make_shared<HeldDirectories>();
  ASSERT_TRUE(held->hold("DISP\\"));
  // The name leads elsewhere now; the run's directory is the one held.
  ASSERT_EQ(std::rename(dir.at("DISP").c_str(), dir.at("MOVED").c_str()), 0);
  dir.mkdir("DISP");
  dir.write("DISP/MENU.BBS", "another's");
  DirectoryListings listings(held);
  const struct {
    const char* name;
    int err;  // 0: removed
  } cases[] = {
      {"DISP\\NEWS.BBS", 0},  // found without regard to case
      {"DISP\\MENU.BBS", 0},
      {"DISP\\NEWS.BBS", ENOENT},    // gone already
      {"DISP\\LOCKED.BBS", EACCES},  // the DOS read-only attribute
  };
  for (const auto& c : cases) {
    const IoResult<> removed = remove_listed_file(listings, c.name);
    EXPECT_EQ(removed ? 0 : removed.failure().err, c.err) << c.name;
    if (!removed) {
      EXPECT_EQ(removed.failure().name, c.name);
    }
  }
  EXPECT_FALSE(dir.exists("MOVED/news.bbs"));
  EXPECT_FALSE(dir.exists("MOVED/MENU.BBS"));
  EXPECT_EQ(dir.read("MOVED/LOCKED.BBS"), "kept");
  EXPECT_EQ(dir.read("DISP/MENU.BBS"), "another's");
  EXPECT_TRUE(sync_listed_directory(listings, "DISP\\MENU.BBS"));
}

TEST(RunRemovals, ADirectoryNotThereFailsWithItsReason) {
  ScratchDir dir;
  DirectoryListings listings;
  const IoResult<> removed = remove_listed_file(listings, "GONE\\NEWS.BBS");
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.failure().message(), "GONE\\NEWS.BBS: No such file or directory");
  const IoResult<> flushed = sync_listed_directory(listings, "GONE\\NEWS.BBS");
  ASSERT_FALSE(flushed);
  EXPECT_EQ(flushed.failure().err, ENOENT);
}

}  // namespace
}  // namespace kelpday::testing
