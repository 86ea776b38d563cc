#include "platform/replacement_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>

#include "platform/file_operations.h"
#include "platform/file_size_limit.h"
#include "platform/file_test_fixture.h"
#include "platform/stale_replacements.h"

namespace kelpday {
namespace {

class ReplacementFileTest : public FileTest {};

TEST_F(ReplacementFileTest, OldFileStaysUntilCommit) {
  dir_.write("news.bbs", "old");
  ASSERT_EQ(::chmod(dir_.at("news.bbs").c_str(), 0640), 0);
  {
    ReplacementFile r;
    ASSERT_TRUE(r.begin("NEWS.BBS"));
    EXPECT_EQ(std::filesystem::canonical(r.temp_host_path()).parent_path(),
              std::filesystem::canonical(dir_.path()));  // same directory
    EXPECT_EQ(r.write("brand new", 9), 9u);
    EXPECT_EQ(dir_.read("news.bbs"), "old");
    ASSERT_TRUE(r.commit());
  }
  EXPECT_EQ(dir_.read("news.bbs"), "brand new");
  EXPECT_FALSE(dir_.exists("NEWS.BBS"));
  struct stat st;
  ASSERT_EQ(::stat(dir_.at("news.bbs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A destination that is a symbolic link, each way of replacing it.
TEST_F(ReplacementFileTest, ALinkIsReplacedOrFollowedAsAsked) {
  struct stat st;
  auto replace = [](const char* name, ReplacementFile::Links links) {
    ReplacementFile r;
    return r.begin(name, links) && r.write("new", 3) == 3 && r.commit();
  };
  dir_.mkdir("shared");
  dir_.write("shared/sched.dat", "old");
  ASSERT_EQ(::chmod(dir_.at("shared/sched.dat").c_str(), 0640), 0);
  ASSERT_EQ(::symlink("shared/sched.dat", dir_.at("KELPDAY.DAT").c_str()), 0);
  ASSERT_TRUE(replace("KELPDAY.DAT", ReplacementFile::Links::follow));
  ASSERT_EQ(::lstat(dir_.at("KELPDAY.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir_.read("shared/sched.dat"), "new");
  ASSERT_EQ(::stat(dir_.at("shared/sched.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A backup through the link is a copy of the file it names (its mode
  // too), which neither a write in place nor a replacement changes.
  EXPECT_TRUE(keep_backup("KELPDAY.DAT", "KELPDAY.BAK").ok());
  ASSERT_EQ(::lstat(dir_.at("KELPDAY.BAK").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  dir_.write("shared/sched.dat", "newer");
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "new");
  ASSERT_TRUE(replace("KELPDAY.DAT", ReplacementFile::Links::follow));
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "new");

  // Replaced, a link to a device becomes a file with a new file's mode,
  // never the device's 0666.
  ASSERT_EQ(::symlink("/dev/null", dir_.at("KELPDAY.RUN").c_str()), 0);
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(replace("KELPDAY.RUN", ReplacementFile::Links::replace));
  ::umask(mask);
  ASSERT_EQ(::lstat(dir_.at("KELPDAY.RUN").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(::lstat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// What a journal names as the witness of a replacement: the file it
// replaces (through a link followed, the link's target) and the inode that
// file then has.
TEST_F(ReplacementFileTest, NamesTheFileItReplacesAndTheInodeItWillHave) {
  dir_.mkdir("shared");
  dir_.write("shared/sched.dat", "old");
  ASSERT_EQ(::symlink("shared/sched.dat", dir_.at("KELPDAY.DAT").c_str()), 0);
  for (const auto& [name, links, replaced] :
       {std::tuple{"KELPDAY.DAT", ReplacementFile::Links::follow, "shared/sched.dat"},
        std::tuple{"NEWS.BBS", ReplacementFile::Links::replace, "NEWS.BBS"}}) {
    SCOPED_TRACE(name);
    ReplacementFile r;
    ASSERT_TRUE(r.begin(name, links));
    EXPECT_EQ(std::filesystem::weakly_canonical(std::filesystem::absolute(r.dest_host_path()))
                  .parent_path(),
              std::filesystem::weakly_canonical(dir_.at(replaced)).parent_path());
    EXPECT_EQ(std::filesystem::path(r.dest_host_path()).filename(),
              std::filesystem::path(replaced).filename());
    std::uint64_t dev = 0, ino = 0;
    ASSERT_TRUE(r.identity(dev, ino));
    ASSERT_TRUE(r.commit());
    EXPECT_FALSE(r.identity(dev, ino));  // nothing open any more
    struct stat st {};
    ASSERT_EQ(::lstat(dir_.at(replaced).c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_dev), dev);
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_ino), ino);
  }
}

TEST_F(ReplacementFileTest, KeepsTheOwnerAndGroupOfTheFileItReplaces) {
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root, to give a file away";
  dir_.write("news.bbs", "old");
  ASSERT_EQ(::chown(dir_.at("news.bbs").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(dir_.at("news.bbs").c_str(), 0640), 0);
  ReplacementFile r;
  ASSERT_TRUE(r.begin("NEWS.BBS"));
  EXPECT_EQ(r.write("new", 3), 3u);
  ASSERT_TRUE(r.commit());
  struct stat st;
  ASSERT_EQ(::stat(dir_.at("news.bbs").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir_.read("news.bbs"), "new");
}

// The mode kept whatever the umask masks: the temporary file has it while
// it is written, and the file in place after. Each case: the file's mode,
// the umask.
TEST_F(ReplacementFileTest, KeepsTheModeWhateverTheUmask) {
  struct Case {
    mode_t mode;
    mode_t mask;
  };
  const Case cases[] = {{0644, 022}, {0644, 077}, {0600, 022}, {0664, 022},
                        {0604, 0},   {0755, 027}, {0666, 0},   {0640, 0777}};
  for (const Case& c : cases) {
    dir_.write("news.bbs", "old");
    ASSERT_EQ(::chmod(dir_.at("news.bbs").c_str(), c.mode), 0);
    const mode_t saved = ::umask(c.mask);
    ReplacementFile r;
    const bool begun = r.begin("NEWS.BBS");
    ::umask(saved);
    ASSERT_TRUE(begun) << std::oct << c.mode << " " << c.mask;
    struct stat st;
    ASSERT_EQ(::stat(r.temp_host_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode << " " << c.mask;
    const std::string leaf = std::filesystem::path(r.temp_host_path()).filename();
    EXPECT_EQ(leaf.size(), kReplacementTempPrefix.size() + 6) << leaf;
    EXPECT_TRUE(leaf.starts_with(kReplacementTempPrefix)) << leaf;
    EXPECT_EQ(r.write("new", 3), 3u);
    ASSERT_TRUE(r.commit());
    ASSERT_EQ(::stat(dir_.at("news.bbs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode << " " << c.mask;
    EXPECT_EQ(dir_.read("news.bbs"), "new");
  }
}

TEST_F(ReplacementFileTest, CreatesAMissingFileUnderTheFormedName) {
  ReplacementFile r;
  ASSERT_TRUE(r.begin("MENU.CLR"));
  EXPECT_EQ(r.write("m", 1), 1u);
  ASSERT_TRUE(r.commit());
  EXPECT_EQ(dir_.read("MENU.CLR"), "m");
}

TEST_F(ReplacementFileTest, AbortAndDestructionLeaveNoTrace) {
  dir_.write("NEWS.BBS", "old");
  std::string temp;
  {
    ReplacementFile r;
    ASSERT_TRUE(r.begin("NEWS.BBS"));
    temp = r.temp_host_path();
    EXPECT_EQ(r.write("x", 1), 1u);
    struct stat st;
    EXPECT_EQ(::stat(temp.c_str(), &st), 0);
  }
  struct stat st;
  EXPECT_NE(::stat(temp.c_str(), &st), 0);
  ReplacementFile r;
  ASSERT_TRUE(r.begin("NEWS.BBS"));
  temp = r.temp_host_path();
  r.abort();
  EXPECT_NE(::stat(temp.c_str(), &st), 0);
  EXPECT_FALSE(r.commit());
  EXPECT_EQ(dir_.read("NEWS.BBS"), "old");
}

TEST_F(ReplacementFileTest, RefusesWhatDosWouldNotCreate) {
  dir_.write("RO.BBS", "keep");
  make_read_only("RO.BBS");
  dir_.mkdir("SUB");
  struct Case {
    const char* name;
    int err;
  };
  const Case cases[] = {
      {"RO.BBS", EACCES},
      {"SUB", EISDIR},
      {"NODIR\\X.BBS", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReplacementFile r;
    EXPECT_FALSE(r.begin(c.name));
    EXPECT_EQ(r.error(), c.err);
    EXPECT_EQ(r.failure().name, c.name);
  }
  EXPECT_EQ(dir_.read("RO.BBS"), "keep");
}

// The two steps of a commit for many files at once: flushed, then renamed
// over the destination with its owner and mode, the destination old until
// the rename; begin_at takes the host path and the stat a listing found.
TEST_F(ReplacementFileTest, FlushAndInstallAreACommitInTwoSteps) {
  dir_.write("news.bbs", "old");
  ASSERT_EQ(::chmod(dir_.at("news.bbs").c_str(), 0640), 0);
  struct stat seen;
  ASSERT_EQ(::stat(dir_.at("news.bbs").c_str(), &seen), 0);
  ReplacementFile r;
  ASSERT_TRUE(r.begin_at("NEWS.BBS", dir_.at("news.bbs"), &seen));
  const std::string temp = r.temp_host_path();
  EXPECT_EQ(r.write("new", 3), 3u);
  ASSERT_TRUE(r.flush());
  EXPECT_EQ(dir_.read("news.bbs"), "old");
  struct stat st;
  EXPECT_EQ(::stat(temp.c_str(), &st), 0);
  EXPECT_EQ(*remove_stale_replacements("."), 0u);  // still locked
  ASSERT_TRUE(r.install());
  EXPECT_EQ(dir_.read("news.bbs"), "new");
  EXPECT_NE(::stat(temp.c_str(), &st), 0);
  ASSERT_EQ(::stat(dir_.at("news.bbs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_FALSE(dir_.exists("NEWS.BBS"));
  EXPECT_TRUE(sync_host_dir(dir_.path()));

  // A new file under the name formed; the steps of a file not begun fail.
  ASSERT_TRUE(r.begin_at("MENU.CLR", dir_.at("MENU.CLR"), nullptr));
  ASSERT_TRUE(r.flush());
  ASSERT_TRUE(r.install());
  EXPECT_EQ(dir_.read("MENU.CLR"), "");
  EXPECT_FALSE(r.flush());
  EXPECT_EQ(r.error(), EBADF);
  EXPECT_FALSE(r.install());
  EXPECT_FALSE(r.begin_at("NODIR\\X.BBS", dir_.at("NODIR/X.BBS"), nullptr));
  EXPECT_EQ(r.error(), ENOENT);
  EXPECT_EQ(r.failure().name, "NODIR\\X.BBS");
}

}  // namespace
}  // namespace kelpday
