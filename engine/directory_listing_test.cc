// A directory's listing looked up as the disk would be: exact spelling
// first, else the one entry that matches without regard to case, else
// ambiguous; and the entries the run makes and removes, also many more of
// them than are kept apart before they are merged in.
#include "engine/directory_listing.h"

#include <gtest/gtest.h>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using What = DirectoryListing::Found::What;

TEST(DirectoryListing, FindsNamesAsTheDiskWouldWithoutRegardToCase) {
  testing::ScratchDir dir;
  dir.mkdir("DISP");
  for (const char* name : {"NEWS.BBS", "menu.bbs", "Menu.BBS", "logo.clr"}) dir.write(std::string("DISP/") + name, "x");
  DirectoryListings listings;
  DirectoryListing& listing = listings.of("DISP\\");
  const struct {
    const char* leaf;
    What what;
    const char* name;
  } cases[] = {
      {"NEWS.BBS", What::found, "NEWS.BBS"}, {"news.bbs", What::found, "NEWS.BBS"},
      {"LOGO.CLR", What::found, "logo.clr"}, {"Menu.BBS", What::found, "Menu.BBS"},
      {"MENU.BBS", What::ambiguous, "MENU.BBS"}, {"NEWS.CLR", What::missing, "NEWS.CLR"},
  };
  for (const auto& c : cases) {
    const DirectoryListing::Found f = listing.find(c.leaf);
    EXPECT_EQ(f.what, c.what) << c.leaf;
    EXPECT_EQ(f.name, c.name) << c.leaf;
  }
  const std::string ambiguity = listing.find("MENU.BBS").ambiguity;
  EXPECT_TRUE(ambiguity == "name MENU.BBS is ambiguous: menu.bbs Menu.BBS" ||
              ambiguity == "name MENU.BBS is ambiguous: Menu.BBS menu.bbs")
      << ambiguity;
  // One of the two removed: the other is found under any spelling.
  listing.remove("menu.bbs");
  EXPECT_EQ(listing.find("MENU.BBS").name, "Menu.BBS");
  EXPECT_FALSE(listing.find("MENU.BBS").several);
  // Made again: after the one still there, in the order made.
  listing.add("menu.bbs");
  EXPECT_EQ(listing.find("MENU.BBS").ambiguity, "name MENU.BBS is ambiguous: Menu.BBS menu.bbs");
}

TEST(DirectoryListing, FollowsManyNamesTheRunMakesAndRemoves) {
  testing::ScratchDir dir;
  dir.mkdir("DISP");
  dir.write("DISP/R6.BBS", "x");
  DirectoryListings listings;
  DirectoryListing& listing = listings.of("DISP\\");
  constexpr int kNames = 10000;  // more than are kept apart at once
  for (int i = 0; i < kNames; ++i) listing.add("R" + std::to_string(i) + ".BBS");
  for (int i = 0; i < kNames; i += 3) listing.remove("R" + std::to_string(i) + ".BBS");
  listing.add("r7.bbs");  // a second spelling of one made before
  for (int i = 0; i < kNames; ++i) {
    const std::string name = "R" + std::to_string(i) + ".BBS";
    const DirectoryListing::Found f = listing.find(name);
    ASSERT_EQ(f.what, i % 3 == 0 ? What::missing : What::found) << name;
    EXPECT_EQ(listing.find(folded_name(name)).what, i % 3 == 0 ? What::missing : What::found) << name;
  }
  // R6.BBS was listed, then removed; made again, it is there.
  listing.add("R6.BBS");
  EXPECT_EQ(listing.find("r6.bbs").name, "R6.BBS");
  // In the order made, across a merge.
  EXPECT_EQ(listing.find("R7.Bbs").ambiguity, "name R7.Bbs is ambiguous: R7.BBS r7.bbs");
  EXPECT_EQ(listing.find("r8.bbs").name, "R8.BBS");
}

}  // namespace
}  // namespace kelpday
