// A directory's listing looked up as the disk would be: exact spelling
// first, else the one entry that matches without regard to case, else
// ambiguous; and the entries the run makes and removes, also many more of
// them than are kept apart before they are merged in.
#include "commit/directory_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using What = DirectoryListing::Found::What;

// A look-up and what it finds.
struct Lookup {
  const char* leaf;
  What what;
  const char* name;
};

void expect_lookups(const DirectoryListing& listing, std::initializer_list<Lookup> lookups) {
  for (const Lookup& c : lookups) {
    const DirectoryListing::Found f = listing.find(c.leaf);
    EXPECT_EQ(f.what, c.what) << c.leaf;
    EXPECT_EQ(f.name, c.name) << c.leaf;
  }
}

TEST(DirectoryListing, FindsNamesAsTheDiskWouldWithoutRegardToCase) {
  testing::ScratchDir dir;
  dir.mkdir("DISP");
  for (const char* name : {"NEWS.BBS", "menu.bbs", "Menu.BBS", "logo.clr"})
    dir.write(std::string("DISP/") + name, "x");
  DirectoryListings listings;
  DirectoryListing& listing = listings.of("DISP\\");
  expect_lookups(listing, {
                              {"NEWS.BBS", What::found, "NEWS.BBS"},
                              {"news.bbs", What::found, "NEWS.BBS"},
                              {"LOGO.CLR", What::found, "logo.clr"},
                              {"Menu.BBS", What::found, "Menu.BBS"},
                              {"MENU.BBS", What::ambiguous, "MENU.BBS"},
                              {"NEWS.CLR", What::missing, "NEWS.CLR"},
                          });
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

// Names that share their first eight letters, that are shorter, that differ
// in case among them or hold bytes past ASCII, among many others: each is
// found under another spelling, and the two of one folded spelling are
// ambiguous.
TEST(DirectoryListing, FindsNamesThatShareOrLackALongBeginning) {
  testing::ScratchDir dir;
  dir.mkdir("DISP");
  const char* names[] = {"LONGNAME.BBS",  "LONGNAMES.BBS", "LongNamer", "LONGNAM",
                         "longname2.bbs", "LONGNAME2.BBS", "A",         "ab",
                         "AB.C",          "\xe9T\xe9.BBS", "\xc9t\xe9", "z~"};
  for (const char* name : names) dir.write(std::string("DISP/") + name, "x");
  for (int i = 0; i < 300; ++i) dir.write("DISP/F" + std::to_string(i * 7919 % 1000) + ".CLR", "x");
  DirectoryListings listings;
  DirectoryListing& listing = listings.of("DISP\\");
  expect_lookups(listing, {
                              {"longname.bbs", What::found, "LONGNAME.BBS"},
                              {"LongNames.Bbs", What::found, "LONGNAMES.BBS"},
                              {"LONGNAMER", What::found, "LongNamer"},
                              {"longnam", What::found, "LONGNAM"},
                              {"a", What::found, "A"},
                              {"AB", What::found, "ab"},
                              {"ab.c", What::found, "AB.C"},
                              {"\xe9t\xe9.bbs", What::found, "\xe9T\xe9.BBS"},
                              {"\xc9T\xe9", What::found, "\xc9t\xe9"},
                              {"Z~", What::found, "z~"},
                              {"f0.clr", What::found, "F0.CLR"},
                              {"LongName2.Bbs", What::ambiguous, "LongName2.Bbs"},
                              {"LONGNAME", What::missing, "LONGNAME"},
                              {"LONGNAME.BB", What::missing, "LONGNAME.BB"},
                              {"\xe9t\xe9", What::missing, "\xe9t\xe9"},
                          });
}

// Whether the directory listed a name as a regular file: not a link (even
// to one), a directory or a FIFO, nor a name the run made, whose kind the
// listing cannot know.
TEST(DirectoryListing, TellsWhichNamesItListedAsRegularFiles) {
  testing::ScratchDir dir;
  dir.mkdir("DISP");
  dir.write("DISP/NEWS.BBS", "x");
  dir.mkdir("DISP/SUB.BBS");
  ASSERT_EQ(::symlink("NEWS.BBS", dir.at("DISP/LINK.BBS").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.at("DISP/PIPE.BBS").c_str(), 0644), 0);
  DirectoryListings listings;
  DirectoryListing& listing = listings.of("DISP\\");
  listing.add("MADE.BBS");
  const struct {
    const char* leaf;
    bool regular;
  } cases[] = {{"NEWS.BBS", true},  {"news.bbs", true},  {"SUB.BBS", false},
               {"LINK.BBS", false}, {"PIPE.BBS", false}, {"MADE.BBS", false}};
  // A file system that gives no kinds in its listings (DT_UNKNOWN) has none
  // listed as regular.
  bool kinds = false;
  if (DIR* d = ::opendir(dir.at("DISP").c_str())) {
    while (const dirent* e = ::readdir(d)) {
      if (std::string_view(e->d_name) == "NEWS.BBS") kinds = e->d_type != DT_UNKNOWN;
    }
    ::closedir(d);
  }
  for (const auto& c : cases) {
    const DirectoryListing::Found f = listing.find(c.leaf);
    EXPECT_EQ(f.what, What::found) << c.leaf;
    EXPECT_EQ(f.regular, c.regular && kinds) << c.leaf;
  }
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
    EXPECT_EQ(listing.find(folded_name(name)).what, i % 3 == 0 ? What::missing : What::found)
        << name;
  }
  // R6.BBS was listed, then removed; made again, it is there.
  listing.add("R6.BBS");
  EXPECT_EQ(listing.find("r6.bbs").name, "R6.BBS");
  // In the order made, across a merge.
  EXPECT_EQ(listing.find("R7.Bbs").ambiguity, "name R7.Bbs is ambiguous: R7.BBS r7.bbs");
  EXPECT_EQ(listing.find("r8.bbs").name, "R8.BBS");
}

// Narrowed to some base names, a listing answers every name as the whole
// listing does, whether the name is of those bases or not, before and
// after the run makes and removes names of either.
TEST(DirectoryListing, NarrowedAnswersAsTheWholeListing) {
  testing::ScratchDir dir;
  dir.mkdir("KDAT");
  for (const char* name : {"WELC.C0", "welc.c1", "Welc.C1", "NEWS.CLR", "news.clr", "menu.bbs",
                           "MENU.BBS.OLD", "LOGO", "welcome.x.y"}) {
    dir.write(std::string("KDAT/") + name, "x");
  }
  DirectoryListings whole_listings, narrowed_listings;
  narrowed_listings.narrow({"welc", "logo", "welcome"});
  DirectoryListing& whole = whole_listings.of("KDAT\\");
  DirectoryListing& narrowed = narrowed_listings.of("KDAT\\");
  const char* const leaves[] = {"WELC.C0",      "welc.C0",     "WELC.C1",  "welc.c1",  "LOGO",
                                "logo.",        "WELCOME.X.Y", "NEWS.CLR", "News.Clr", "MENU.BBS",
                                "menu.bbs.old", "GONE.C0",     "Welc.C2"};
  const auto agree = [&](const char* when) {
    for (const char* leaf : leaves) {
      const DirectoryListing::Found a = whole.find(leaf), b = narrowed.find(leaf);
      EXPECT_EQ(b.what, a.what) << when << " " << leaf;
      EXPECT_EQ(b.name, a.name) << when << " " << leaf;
      EXPECT_EQ(b.several, a.several) << when << " " << leaf;
      EXPECT_EQ(b.regular, a.regular) << when << " " << leaf;
      EXPECT_EQ(b.ambiguity, a.ambiguity) << when << " " << leaf;
    }
  };
  // Changes of names of the bases first, then of others, which read the rest.
  for (DirectoryListing* l : {&whole, &narrowed}) {
    l->remove("Welc.C1");
    l->add("WELC.C2");
    l->add("welc.c2");
  }
  agree("made and removed within the bases");
  for (DirectoryListing* l : {&whole, &narrowed}) {
    l->remove("news.clr");
    l->add("Menu.Bbs");
  }
  agree("made and removed outside them");
  EXPECT_EQ(narrowed.find("Welc.C2").ambiguity, "name Welc.C2 is ambiguous: WELC.C2 welc.c2");
  EXPECT_EQ(narrowed.find("MENU.BBS").ambiguity, "name MENU.BBS is ambiguous: menu.bbs Menu.Bbs");
}

// A narrowed listing reads the entries of other base names only when asked
// about one of them: a file made meanwhile is then among them, which the
// whole listing, read at once, does not see.
TEST(DirectoryListing, NarrowedReadsOtherBasesWhenAskedOfOne) {
  testing::ScratchDir dir;
  dir.mkdir("KDAT");
  dir.write("KDAT/WELC.C0", "x");
  dir.write("KDAT/NEWS.CLR", "x");
  DirectoryListings whole_listings, narrowed_listings;
  narrowed_listings.narrow({"welc"});
  DirectoryListing& whole = whole_listings.of("KDAT\\");
  DirectoryListing& narrowed = narrowed_listings.of("KDAT\\");
  EXPECT_EQ(narrowed.find("welc.c0").name, "WELC.C0");
  dir.write("KDAT/news.bbs", "x");
  dir.write("KDAT/welc.c1", "x");
  EXPECT_EQ(whole.find("NEWS.BBS").what, What::missing);
  EXPECT_EQ(narrowed.find("NEWS.BBS").name, "news.bbs");
  EXPECT_EQ(narrowed.find("NEWS.CLR").name, "NEWS.CLR");
  // Its own bases were read at first, and are not read again.
  EXPECT_EQ(narrowed.find("WELC.C1").what, What::missing);
}

}  // namespace
}  // namespace kelpday
