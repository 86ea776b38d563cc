// DiskProbe answers as the run's file services would: names looked up
// without regard to case, ambiguous names refused, directories that cannot
// take a file said so.
#include "commit/disk_probe.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_operations.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

TEST(DiskProbe, AgreesWithTheFileServices) {
  testing::ScratchDir dir;
  dir.mkdir("DISP");
  dir.write("DISP/welcome.clr", "12345");
  dir.write("DISP/NEWS.BBS", "n");
  dir.write("DISP/news.bbs", "m");  // NEWS.BBS and news.bbs: News.Bbs is ambiguous
  dir.write("DISP/RO.BBS", "r");
  ::chmod(dir.at("DISP/RO.BBS").c_str(), 0444);
  dir.mkdir("DISP/SUB.CLR");
  DiskProbe probe;
  for (const char* name :
       {"DISP\\WELCOME.CLR", "disp\\Welcome.Clr", "DISP\\NEWS.BBS", "DISP\\news.bbs",
        "DISP\\News.Bbs", "DISP\\RO.BBS", "DISP\\SUB.CLR", "DISP\\GONE.CLR", "NODIR\\X.CLR"}) {
    SCOPED_TRACE(name);
    const ProbedFile f = probe.probe(name);
    const ResolvedPath r = resolve_dos_path(name);
    EXPECT_EQ(f.unusable.empty(), r.ok);
    if (!r.ok) {
      EXPECT_EQ(f.unusable, (IoFailure{name, r.err, r.error}.message()));
      continue;
    }
    EXPECT_EQ(f.exists, file_exists(name));
    if (f.exists) {
      EXPECT_EQ(f.size, file_size(name).value());
    }
  }
  EXPECT_EQ(probe.probe("DISP\\WELCOME.CLR").key, probe.probe("disp\\welcome.CLR").key);
  EXPECT_NE(probe.probe("DISP\\NEWS.BBS").key, probe.probe("DISP\\news.bbs").key);
  EXPECT_NE(probe.probe("DISP\\News.Bbs").unusable.find("is ambiguous: "), std::string::npos);
  EXPECT_TRUE(probe.probe("DISP\\RO.BBS").read_only);
  EXPECT_TRUE(probe.probe("DISP\\SUB.CLR").is_directory);
  EXPECT_EQ(probe.probe("DISP\\GONE.CLR").dir_error, 0);
  EXPECT_EQ(probe.probe("NODIR\\X.CLR").dir_error, ENOENT);
  const testing::ScopedEnv unmapped("KELPDAY_DRIVE_Q", std::nullopt);
  EXPECT_NE(probe.probe("Q:\\X.CLR").unusable.find("KELPDAY_DRIVE_Q"), std::string::npos);
}

// A glance tells what a probe tells, but leaves a regular file's read-only
// attribute and size to a look at it.
TEST(DiskProbe, AGlanceLeavesRegularFilesToALookAtThem) {
  testing::ScratchDir dir;
  dir.mkdir("DISP");
  dir.write("DISP/welcome.clr", "12345");
  dir.write("DISP/RO.BBS", "r");
  ::chmod(dir.at("DISP/RO.BBS").c_str(), 0444);
  dir.mkdir("DISP/SUB.CLR");
  DiskProbe probe;
  struct Case {
    const char* name;
    bool looked_at;  // by the glance
  } cases[] = {{"DISP\\WELCOME.CLR", false},
               {"DISP\\RO.BBS", false},
               {"DISP\\SUB.CLR", true},
               {"DISP\\GONE.CLR", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProbedFile full = probe.probe(c.name);
    ProbedFile f = probe.glance(c.name);
    EXPECT_EQ(f.looked_at, c.looked_at);
    EXPECT_EQ(f.key, full.key);
    EXPECT_EQ(f.exists, full.exists);
    EXPECT_EQ(f.is_directory, full.is_directory);
    if (!f.looked_at) probe.look_at(c.name, f);
    EXPECT_TRUE(f.looked_at);
    EXPECT_EQ(f.read_only, full.read_only);
    EXPECT_EQ(f.size, full.size);
  }
  EXPECT_TRUE(probe.probe("DISP\\RO.BBS").read_only);
  EXPECT_EQ(probe.probe("DISP\\WELCOME.CLR").size, 5u);
}

}  // namespace
}  // namespace kelpday
