#include "platform/held_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "platform/scratch_dir.h"

namespace kelpday::testing {
namespace {

TEST(HeldDirectory, StaysTheDirectoryItOpenedWhereverItsNameLeads) {
  ScratchDir dir;
  dir.mkdir("disp");
  dir.mkdir("other");
  ASSERT_EQ(::symlink("disp", dir.at("LINK").c_str()), 0);
  // Looked up as every DOS name is: without regard to case.
  const auto held = HeldDirectory::open("link\\");
  ASSERT_TRUE(held) << held.failure().message();
  const HeldDirectory& d = **held;
  EXPECT_EQ(d.dos_name(), "link\\");
  EXPECT_EQ(d.host(), "LINK");
  EXPECT_EQ(d.host_of("NEWS.BBS"), "LINK/NEWS.BBS");
  struct stat st {};
  ASSERT_EQ(::stat(dir.at("disp").c_str(), &st), 0);
  EXPECT_EQ(d.device(), st.st_dev);
  EXPECT_EQ(d.inode(), st.st_ino);
  // The link pointed elsewhere, the directory renamed: a file made from the
  // descriptor lands in the directory opened.
  ASSERT_EQ(::unlink(dir.at("LINK").c_str()), 0);
  ASSERT_EQ(::symlink("other", dir.at("LINK").c_str()), 0);
  ASSERT_EQ(std::rename(dir.at("disp").c_str(), dir.at("moved").c_str()), 0);
  const int fd = ::openat(d.fd(), "NEWS.BBS", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(dir.exists("moved/NEWS.BBS"));
  EXPECT_FALSE(dir.exists("other/NEWS.BBS"));
  EXPECT_TRUE(d.sync());
}

TEST(HeldDirectory, ADirectoryThatCannotBeOpenedIsToldWithTheReason) {
  ScratchDir dir;
  dir.write("FILE", "x");
  dir.mkdir("twin");
  dir.mkdir("TWIN");
  const struct {
    const char* name;
    int err;
    const char* message;  // its start: the order of an ambiguity's names is the directory's
  } cases[] = {
      {"GONE\\", ENOENT, "GONE\\: No such file or directory"},
      {"FILE\\", ENOTDIR, "FILE\\: Not a directory"},
      {"Twin\\", EINVAL, "Twin\\: name Twin is ambiguous: "},
      {"Q:\\", ENOENT, "Q:\\: drive Q: is not mapped (set KELPDAY_DRIVE_Q)"},
  };
  const ScopedEnv unmapped("KELPDAY_DRIVE_Q", std::nullopt);
  for (const auto& c : cases) {
    const auto held = HeldDirectory::open(c.name);
    ASSERT_FALSE(held) << c.name;
    EXPECT_EQ(held.failure().err, c.err) << c.name;
    EXPECT_EQ(held.failure().message().rfind(c.message, 0), 0u) << held.failure().message();
  }
}

TEST(HeldDirectories, EachNameHeldOnceAndFoundByIt) {
  ScratchDir dir;
  dir.mkdir("DISP");
  HeldDirectories held;
  ASSERT_TRUE(held.hold("DISP\\"));
  ASSERT_TRUE(held.hold(""));
  const auto disp = held.find("DISP\\");
  ASSERT_NE(disp, nullptr);
  ASSERT_TRUE(held.hold("DISP\\"));
  EXPECT_EQ(held.find("DISP\\"), disp);
  EXPECT_EQ(held.find(""), held.find(""));
  EXPECT_NE(held.find(""), nullptr);
  EXPECT_EQ(held.find("disp\\"), nullptr);  // found by the name it was held under
  const IoResult<> missing = held.hold("KDAT\\");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.failure().message(), "KDAT\\: No such file or directory");
  EXPECT_EQ(held.find("KDAT\\"), nullptr);
}

}  // namespace
}  // namespace kelpday::testing
