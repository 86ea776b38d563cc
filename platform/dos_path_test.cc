#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ScopedEnv;
using testing::ScratchDir;

class DosPathTest : public ::testing::Test {
 protected:
  // Data holds one file, so any casing of its name finds it. Amb holds two names that differ only
  // in case, which needs a case-sensitive file system.
  void SetUp() override {
    dir_.mkdir("Data");
    dir_.write("Data/News.bbs", "n");
    dir_.mkdir("Amb");
    dir_.write("Amb/NEWS.BBS", "1");
    dir_.write("Amb/news.bbs", "2");
  }
  ScratchDir dir_;
};

TEST_F(DosPathTest, ResolvesLikeDos) {
  ScopedEnv drive_c("KELPDAY_DRIVE_C", dir_.path());
  // The trailing slash must not be doubled: "E:\NEWS.BBS" has to give ".../Data/News.bbs".
  ScopedEnv drive_e("KELPDAY_DRIVE_E", dir_.path() + "/Data/");
  // The scratch path in capitals with backslashes, so that every directory from the host root down
  // has to be found without regard to case.
  std::string upper_abs = dir_.path();
  std::replace(upper_abs.begin(), upper_abs.end(), '/', '\\');
  std::transform(upper_abs.begin(), upper_abs.end(), upper_abs.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });

  struct Case {
    std::string dos;
    std::string host;  // "$" stands for the scratch directory
    bool exists;
  };
  // Existing components take the spelling on disk and missing ones keep their own: "DATA\NEW.BBS"
  // gives "Data/NEW.BBS".
  const Case cases[] = {
      {"DATA\\NEWS.BBS", "Data/News.bbs", true},
      {"data/news.bbs", "Data/News.bbs", true},
      {"Data\\News.bbs", "Data/News.bbs", true},
      {"DATA\\\\/NEWS.BBS", "Data/News.bbs", true},
      {"DATA\\", "Data", true},
      {"DATA\\NEW.BBS", "Data/NEW.BBS", false},
      {"NOPE\\X.BBS", "NOPE/X.BBS", false},
      {"AMB\\NEWS.BBS", "Amb/NEWS.BBS", true},  // the exact match wins
      {"amb\\news.bbs", "Amb/news.bbs", true},
      {"DATA\\..\\AMB\\NEWS.BBS", "Data/../Amb/NEWS.BBS", true},
      {".", ".", true},
      {"C:\\DATA\\NEWS.BBS", "$/Data/News.bbs", true},
      {"c:data\\news.bbs", "$/Data/News.bbs", true},
      {"C:", "$", true},
      {"E:\\NEWS.BBS", "$/Data/News.bbs", true},
      {"E:\\NEW.CLR", "$/Data/NEW.CLR", false},
      {upper_abs + "\\DATA\\NEWS.BBS", "$/Data/News.bbs", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    ResolvedPath r = resolve_dos_path(c.dos);
    std::string want = c.host;
    if (!want.empty() && want[0] == '$') want = dir_.path() + want.substr(1);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.host, want);
    EXPECT_EQ(r.exists, c.exists);
  }
}

TEST_F(DosPathTest, RefusesWhatCannotBeNamed) {
  ScopedEnv drive_d("KELPDAY_DRIVE_D", std::nullopt);
  ScopedEnv drive_f("KELPDAY_DRIVE_F", "");
  struct Case {
    std::string dos;
    std::string says;  // part of the reason
  };
  const Case cases[] = {
      {"AMB\\News.Bbs", "ambiguous"},         {"Amb\\nEWS.BBS", "ambiguous"},
      {"D:\\KELPDAY.DAT", "KELPDAY_DRIVE_D"}, {"d:KELPDAY.DAT", "KELPDAY_DRIVE_D"},
      {"F:\\X", "KELPDAY_DRIVE_F"},           {"", "empty"},
      {std::string("A\0B", 3), "NUL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    ResolvedPath r = resolve_dos_path(c.dos);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.err, 0);
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

TEST_F(DosPathTest, AmbiguousNameListsTheCandidates) {
  ResolvedPath r = resolve_dos_path("AMB\\News.bbs");
  ASSERT_FALSE(r.ok);
  // Each name is searched for separately, because readdir promises no order.
  EXPECT_NE(r.error.find("NEWS.BBS"), std::string::npos);
  EXPECT_NE(r.error.find("news.bbs"), std::string::npos);
}

TEST_F(DosPathTest, HostRootWhateverTheSpelling) {
  ScopedEnv drive_c("KELPDAY_DRIVE_C", dir_.path());
  ScopedEnv drive_r("KELPDAY_DRIVE_R", "/");
  ASSERT_EQ(::symlink("/", dir_.at("to-root").c_str()), 0);
  // Enough ".." from the current directory to reach the root, and one more.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  std::string up;
  for (const char* p = cwd; *p != '\0'; ++p)
    if (*p == '/') up += "../";
  up += "..";
  const struct {
    std::string dos;
    bool root;
  } cases[] = {
      {"\\", true},
      {"/", true},
      {"\\\\", true},
      {"/./", true},
      {"/tmp/..", true},
      {"/no-such-dir/..\\", true},
      {up, true},
      {dir_.path() + "/to-root/", true},
      {"R:\\", true},   // a drive mapped to the root
      {"C:\\", false},  // a drive root is a mapped directory
      {"C:\\DATA\\", false},
      {dir_.path() + "/Data/", false},
      {"/no-such-dir/", false},
      {"/tmp/", false},
      {"rel\\", false},
      {"X:\\", false},  // not mapped: names nothing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolves_to_host_root(c.dos), c.root) << c.dos;
  }
}

}  // namespace
}  // namespace kelpday
