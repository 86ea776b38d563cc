#include "platform/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file_size_limit.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ScratchDir;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_io_failure(); }
  void make_read_only(std::string_view name) { ASSERT_EQ(::chmod(dir_.at(name).c_str(), 0444), 0); }
  ScratchDir dir_;
};

TEST(HostParentDir, DirectoryPartOfAHostPath) {
  struct Case {
    const char* path;
    const char* parent;
  };
  const Case cases[] = {
      {"KELPDAY.DAT", "."}, {"/KELPDAY.DAT", "/"}, {"/bbs/disp/A.CLR", "/bbs/disp"},
      {"disp/A.CLR", "disp"}, {"./A.CLR", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(host_parent_dir(c.path), c.parent) << c.path;
}

TEST_F(FileTest, WriteSeekReadRoundTrip) {
  File f;
  ASSERT_TRUE(f.open("Kelpday.Dat", "wb+"));
  EXPECT_TRUE(dir_.exists("Kelpday.Dat"));  // created under the formed name
  EXPECT_EQ(f.write("abcdefgh", 8), 8u);
  ASSERT_TRUE(f.seek(2));
  char buf[8] = {};
  EXPECT_EQ(f.read(buf, 8), 6u);  // short at the end, not an error
  EXPECT_EQ(std::string(buf, 6), "cdefgh");
  EXPECT_EQ(f.error(), 0);
  EXPECT_EQ(f.size(), 8u);
  ASSERT_TRUE(f.seek(100));  // beyond the end: a read gets nothing
  EXPECT_EQ(f.read(buf, 1), 0u);
  EXPECT_FALSE(f.seek(UINT64_MAX));
  EXPECT_TRUE(f.sync());
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(f.is_open());
}

TEST_F(FileTest, ModesTruncateAppendAndUpdate) {
  dir_.write("F.BIN", "0123456789");
  struct Case {
    const char* mode;
    std::string write;
    std::string after;
  };
  const Case cases[] = {
      {"rb+", "ab", "ab23456789"},
      {"wb", "ab", "ab"},
      {"wb+", "xyz", "xyz"},
      {"ab", "cd", "0123456789cd"},
      {"r+", "Q", "Q123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dir_.write("F.BIN", "0123456789");
    File f;
    ASSERT_TRUE(f.open("f.bin", c.mode));
    EXPECT_EQ(f.write(c.write.data(), c.write.size()), c.write.size());
    ASSERT_TRUE(f.close());
    EXPECT_EQ(dir_.read("F.BIN"), c.after);
  }
}

TEST_F(FileTest, FailuresKeepNameAndReason) {
  dir_.mkdir("SUB");
  dir_.write("RO.DAT", "keep");
  make_read_only("RO.DAT");
  struct Case {
    const char* name;
    const char* mode;
    int err;
  };
  const Case cases[] = {
      {"MISSING.DAT", "rb", ENOENT},
      {"MISSING.DAT", "rb+", ENOENT},
      {"NODIR\\NEW.DAT", "wb", ENOENT},
      {"SUB", "rb", EISDIR},
      {"SUB", "wb", EISDIR},
      {"RO.DAT", "rb+", EACCES},
      {"RO.DAT", "wb", EACCES},
      {"RO.DAT", "ab", EACCES},
      {"RO.DAT", "rb", 0},
      {"X.DAT", "rq", EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    clear_io_failure();
    File f;
    EXPECT_EQ(f.open(c.name, c.mode), c.err == 0);
    EXPECT_EQ(f.error(), c.err);
    if (c.err != 0) {
      EXPECT_EQ(last_io_failure().name, c.name);
      EXPECT_EQ(last_io_failure().err, c.err);
      EXPECT_EQ(last_io_failure().message(), std::string(c.name) + ": " + std::strerror(c.err));
    }
  }
  EXPECT_EQ(dir_.read("RO.DAT"), "keep");
  EXPECT_FALSE(dir_.exists("MISSING.DAT"));
}

TEST_F(FileTest, UnmappedDriveFailureSaysWhichVariable) {
  testing::ScopedEnv drive("KELPDAY_DRIVE_Q", std::nullopt);
  File f;
  EXPECT_FALSE(f.open("Q:\\KELPDAY.DAT", "rb"));
  EXPECT_EQ(last_io_failure().name, "Q:\\KELPDAY.DAT");
  EXPECT_NE(last_io_failure().message().find("KELPDAY_DRIVE_Q"), std::string::npos);
}

TEST_F(FileTest, WriteThatDoesNotFitFailsAndTruncateCutsBack) {
  File f;
  ASSERT_TRUE(f.open("GROW.DAT", "wb+"));
  ASSERT_EQ(f.write("0123456789", 10), 10u);
  {
    testing::ScopedFileSizeLimit full(16);
    EXPECT_EQ(f.write("abcdefghij", 10), 6u);  // what fits, then the failure
    EXPECT_EQ(f.error(), EFBIG);
    EXPECT_EQ(last_io_failure().name, "GROW.DAT");
  }
  EXPECT_EQ(f.size(), 16u);
  ASSERT_TRUE(f.truncate(10));
  EXPECT_EQ(f.size(), 10u);
  EXPECT_TRUE(f.close());
  EXPECT_EQ(dir_.read("GROW.DAT"), "0123456789");
  EXPECT_FALSE(f.truncate(0));
  EXPECT_EQ(f.error(), EBADF);
}

TEST_F(FileTest, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(::mkfifo(dir_.at("PIPE.BBS").c_str(), 0644), 0);
  dir_.write("REAL.BBS", "real");
  ASSERT_EQ(::symlink("REAL.BBS", dir_.at("LINK.BBS").c_str()), 0);
  struct Case {
    const char* name;
    const char* mode;
    const char* reason;  // nullptr: opens
  };
  const Case cases[] = {
      // A FIFO without a writer or reader: refused at once, never waited on.
      {"PIPE.BBS", "rb", "not a regular file (a FIFO)"},
      {"PIPE.BBS", "rb+", "not a regular file (a FIFO)"},
      {"PIPE.BBS", "wb", "not a regular file (a FIFO)"},
      {"PIPE.BBS", "ab", "not a regular file (a FIFO)"},
      {"\\dev\\null", "rb", "not a regular file (a character device)"},
      {"\\dev\\full", "wb", "not a regular file (a character device)"},
      {"LINK.BBS", "rb", nullptr},  // a link to a regular file is fine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    clear_io_failure();
    File f;
    EXPECT_EQ(f.open(c.name, c.mode), c.reason == nullptr);
    if (c.reason != nullptr) {
      EXPECT_NE(f.error(), 0);
      EXPECT_EQ(last_io_failure().message(), std::string(c.name) + ": " + c.reason);
    }
  }
  EXPECT_FALSE(append_text("PIPE.BBS", "x"));
  EXPECT_EQ(dir_.read("REAL.BBS"), "real");
}

TEST_F(FileTest, ExclusiveCreationNeverGoesThroughALink) {
  dir_.write("TARGET.DAT", "keep");
  ASSERT_EQ(::symlink("TARGET.DAT", dir_.at("LINK.TMP").c_str()), 0);
  ASSERT_EQ(::symlink("NOWHERE.DAT", dir_.at("DANGLING.TMP").c_str()), 0);
  dir_.write("OLD.TMP", "old");
  struct Case {
    const char* name;
    const char* mode;
    int err;
  };
  const Case cases[] = {
      {"LINK.TMP", "wbx", EEXIST},     {"DANGLING.TMP", "wbx", EEXIST},
      {"OLD.TMP", "wb+x", EEXIST},     {"NEW.TMP", "wbx", 0},
      {"NEW2.TMP", "rbx", EINVAL},     {"NEW2.TMP", "abx", EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    File f;
    EXPECT_EQ(f.open(c.name, c.mode), c.err == 0);
    EXPECT_EQ(f.error(), c.err);
  }
  EXPECT_EQ(dir_.read("TARGET.DAT"), "keep");
  EXPECT_FALSE(dir_.exists("NOWHERE.DAT"));
  EXPECT_EQ(dir_.read("OLD.TMP"), "old");
  EXPECT_EQ(dir_.read("NEW.TMP"), "");
  EXPECT_FALSE(dir_.exists("NEW2.TMP"));
}

TEST_F(FileTest, MovedFileKeepsItsHandle) {
  File a;
  ASSERT_TRUE(a.open("A.DAT", "wb"));
  File b(std::move(a));
  EXPECT_FALSE(a.is_open());
  EXPECT_EQ(b.write("x", 1), 1u);
  File c;
  c = std::move(b);
  EXPECT_EQ(c.name(), "A.DAT");
  EXPECT_TRUE(c.close());
  EXPECT_EQ(dir_.read("A.DAT"), "x");
}

TEST_F(FileTest, DeleteAndSize) {
  dir_.write("news.bbs", "12345");
  dir_.write("RO.BBS", "r");
  make_read_only("RO.BBS");
  dir_.mkdir("SUB");
  EXPECT_EQ(file_size("NEWS.BBS"), 5u);
  EXPECT_TRUE(file_exists("News.Bbs"));
  EXPECT_FALSE(file_size("SUB").has_value());
  EXPECT_FALSE(file_exists("NONE.BBS"));

  EXPECT_EQ(delete_file("RO.BBS"), 1);  // read-only attribute, also for root
  EXPECT_EQ(last_io_failure().err, EACCES);
  EXPECT_TRUE(dir_.exists("RO.BBS"));
  EXPECT_EQ(delete_file("NONE.BBS"), 1);
  EXPECT_EQ(delete_file("SUB"), 1);
  EXPECT_EQ(delete_file("NEWS.BBS"), 0);
  EXPECT_FALSE(dir_.exists("news.bbs"));
}

TEST_F(FileTest, RenameRefusesAnExistingTarget) {
  dir_.write("A.TXT", "a");
  dir_.write("b.txt", "b");
  EXPECT_EQ(rename_file("A.TXT", "B.TXT"), 1);
  EXPECT_EQ(last_io_failure().err, EEXIST);
  EXPECT_EQ(dir_.read("b.txt"), "b");
  EXPECT_EQ(rename_file("NONE.TXT", "C.TXT"), 1);
  EXPECT_EQ(rename_file("a.txt", "C.TXT"), 0);
  EXPECT_FALSE(dir_.exists("A.TXT"));
  EXPECT_EQ(dir_.read("C.TXT"), "a");
}

TEST_F(FileTest, OnlyFilesAreMovedOntoAName) {
  ASSERT_EQ(::mkfifo(dir_.at("PIPE.BBS").c_str(), 0644), 0);
  dir_.mkdir("SUB");
  dir_.write("REAL.BBS", "real");
  ASSERT_EQ(::symlink("REAL.BBS", dir_.at("LINK.BBS").c_str()), 0);
  dir_.write("NEWS.BBS", "news");
  struct Case {
    const char* from;
    std::string reason;
  };
  const Case cases[] = {
      {"PIPE.BBS", "PIPE.BBS: not a regular file (a FIFO)"},
      {"SUB", std::string("SUB: ") + std::strerror(EISDIR)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(replace_file(c.from, "NEWS.BBS"), 1);
    EXPECT_EQ(last_io_failure().message(), c.reason);
    EXPECT_EQ(rename_file(c.from, "OTHER.BBS"), 1);
    EXPECT_EQ(last_io_failure().message(), c.reason);
  }
  EXPECT_EQ(dir_.read("NEWS.BBS"), "news");
  EXPECT_FALSE(dir_.exists("OTHER.BBS"));
  // A link to a file is moved as it stands.
  EXPECT_EQ(replace_file("LINK.BBS", "NEWS.BBS"), 0);
  EXPECT_EQ(dir_.read("NEWS.BBS"), "real");
}

TEST_F(FileTest, BackupIsTheOldFileUnderASecondName) {
  dir_.write("kelpday.dat", "old schedule");
  ASSERT_EQ(::chmod(dir_.at("kelpday.dat").c_str(), 0640), 0);
  dir_.write("KELPDAY.BAK", "older backup");
  EXPECT_EQ(keep_backup("KELPDAY.DAT", "KELPDAY.BAK"), 0);
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "old schedule");
  struct stat st;
  ASSERT_EQ(::stat(dir_.at("KELPDAY.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Replacing the file leaves the backup as it was.
  ReplacementFile r;
  ASSERT_TRUE(r.begin("KELPDAY.DAT"));
  EXPECT_EQ(r.write("new", 3), 3u);
  ASSERT_TRUE(r.commit());
  EXPECT_EQ(dir_.read("kelpday.dat"), "new");
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "old schedule");

  dir_.mkdir("SUB.BAK");
  EXPECT_EQ(keep_backup("KELPDAY.DAT", "SUB.BAK"), 1);
  EXPECT_EQ(last_io_failure().err, EISDIR);
  EXPECT_EQ(keep_backup("NONE.DAT", "NONE.BAK"), 1);
  EXPECT_FALSE(dir_.exists("NONE.BAK"));
}

TEST_F(FileTest, CopyReplacesItsTarget) {
  std::string big(200000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  dir_.write("BIG.DAT", big);
  dir_.write("copy.bak", "old");
  EXPECT_EQ(replace_with_copy("BIG.DAT", "COPY.BAK"), 0);
  EXPECT_EQ(dir_.read("copy.bak"), big);
  EXPECT_EQ(replace_with_copy("BIG.DAT", "NEW.BAK"), 0);
  EXPECT_EQ(dir_.read("NEW.BAK"), big);
  EXPECT_EQ(replace_with_copy("NONE.DAT", "COPY.BAK"), 1);
  EXPECT_EQ(dir_.read("copy.bak"), big);
}

TEST_F(FileTest, StaleReplacementsAreRemovedAndNothingElse) {
  dir_.mkdir("DISP");
  for (const char* name : {".kelpday-abc123", ".kelpday-ZZ9x0Q"}) dir_.write(std::string("DISP/") + name, "stale");
  // Not of the pattern, or not a regular file: left alone.
  const char* kept[] = {".kelpday-abc12", ".kelpday-abc1234", ".kelpday-ab.123", "kelpday-abc123",
                        "NEWS.BBS"};
  for (const char* name : kept) dir_.write(std::string("DISP/") + name, "keep");
  dir_.mkdir("DISP/.kelpday-dir000");
  dir_.write("TARGET", "target");
  ASSERT_EQ(::symlink("../TARGET", dir_.at("DISP/.kelpday-lnk000").c_str()), 0);

  EXPECT_EQ(remove_stale_replacements("disp\\"), 2u);
  EXPECT_FALSE(dir_.exists("DISP/.kelpday-abc123"));
  EXPECT_FALSE(dir_.exists("DISP/.kelpday-ZZ9x0Q"));
  for (const char* name : kept) EXPECT_EQ(dir_.read(std::string("DISP/") + name), "keep") << name;
  EXPECT_TRUE(dir_.exists("DISP/.kelpday-dir000"));
  EXPECT_EQ(dir_.read("DISP/.kelpday-lnk000"), "target");
  EXPECT_EQ(remove_stale_replacements("DISP"), 0u);

  EXPECT_EQ(remove_stale_replacements("NODIR"), 0u);
  EXPECT_EQ(last_io_failure().name, "NODIR");
  EXPECT_EQ(last_io_failure().err, ENOENT);
}

TEST_F(FileTest, AReplacementUnderWayIsNotStale) {
  dir_.mkdir("DISP");
  ReplacementFile live;
  ASSERT_TRUE(live.begin("DISP\\NEWS.BBS"));
  ASSERT_EQ(live.write("new", 3), 3u);
  EXPECT_EQ(remove_stale_replacements("DISP"), 0u);
  ASSERT_TRUE(live.commit());
  EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "new");
}

TEST_F(FileTest, ReplaceKeepsTheTargetsHostName) {
  dir_.write("NEW.TMP", "new");
  dir_.write("kelpday.dat", "old");
  EXPECT_EQ(replace_file("NEW.TMP", "KELPDAY.DAT"), 0);
  EXPECT_EQ(dir_.read("kelpday.dat"), "new");
  EXPECT_FALSE(dir_.exists("KELPDAY.DAT"));
  EXPECT_FALSE(dir_.exists("NEW.TMP"));

  dir_.write("NEW.TMP", "newer");
  make_read_only("kelpday.dat");
  EXPECT_EQ(replace_file("NEW.TMP", "KELPDAY.DAT"), 1);
  EXPECT_EQ(last_io_failure().err, EACCES);
  EXPECT_EQ(dir_.read("kelpday.dat"), "new");
  EXPECT_TRUE(dir_.exists("NEW.TMP"));
  EXPECT_EQ(replace_file("GONE.TMP", "KELPDAY.DAT"), 1);
}

TEST_F(FileTest, AppendTextCreatesAndGrows) {
  EXPECT_TRUE(append_text("KELPDAY.LOG", "one\r\n"));
  EXPECT_TRUE(append_text("kelpday.log", "two\r\n"));
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "one\r\ntwo\r\n");
  EXPECT_FALSE(append_text("NODIR\\X.LOG", "x"));
  EXPECT_FALSE(append_text("\\dev\\full", "x"));  // a device, not a file
  EXPECT_TRUE(sync_parent_dir("KELPDAY.LOG"));
}

TEST_F(FileTest, SavedFailureCanBePutBack) {
  File f;
  EXPECT_FALSE(f.open("FIRST.DAT", "rb"));
  IoFailure saved = last_io_failure();
  EXPECT_FALSE(f.open("SECOND.DAT", "rb"));
  set_io_failure(saved);
  EXPECT_EQ(last_io_failure().name, "FIRST.DAT");
}

// As root, a link is followed only when its owner is root or owns what it
// names; each case: who owns the link (and a second one), who the file.
TEST_F(FileTest, RootFollowsOnlyLinksOfTheFilesOwnerOrOfRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "the rule is root's";
  constexpr uid_t kBbs = 65534;
  struct Case {
    const char* what;
    uid_t file_owner;
    uid_t link_owner;
    int second_link_owner;  // -1: one link
    bool followed;
  };
  const Case cases[] = {
      {"root's link to root's file", 0, 0, -1, true},
      {"the user's link to the user's file", kBbs, kBbs, -1, true},
      {"root's link to the user's file", kBbs, 0, -1, true},
      {"the user's link to root's file", 0, kBbs, -1, false},
      {"root's link to the user's link to root's file", 0, 0, kBbs, false},
      {"the user's link to root's link to root's file", 0, kBbs, 0, false},
  };
  for (const Case& c : cases) {
    testing::ScratchDir dir;
    dir.write("secret", "root only");
    ASSERT_EQ(::chown(dir.at("secret").c_str(), c.file_owner, c.file_owner), 0);
    const char* first_target = "secret";
    if (c.second_link_owner >= 0) {
      ASSERT_EQ(::symlink("secret", dir.at("middle").c_str()), 0);
      const auto owner = static_cast<uid_t>(c.second_link_owner);
      ASSERT_EQ(::lchown(dir.at("middle").c_str(), owner, owner), 0);
      first_target = "middle";
    }
    ASSERT_EQ(::symlink(first_target, dir.at("NEWS.C0").c_str()), 0);
    ASSERT_EQ(::lchown(dir.at("NEWS.C0").c_str(), c.link_owner, c.link_owner), 0);
    File f;
    ASSERT_TRUE(f.open("NEWS.C0", "rb")) << c.what;
    EXPECT_EQ(f.opened_through_trusted_links(), c.followed) << c.what;
    if (!c.followed) {
      EXPECT_EQ(last_io_failure().name, "NEWS.C0");
      EXPECT_NE(last_io_failure().message().find("not followed by a run as root"), std::string::npos)
          << last_io_failure().message();
    }
  }
  // A plain file is no link at all.
  dir_.write("PLAIN.C0", "x");
  File plain;
  ASSERT_TRUE(plain.open("PLAIN.C0", "rb"));
  EXPECT_TRUE(plain.opened_through_trusted_links());
}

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

  // A backup through the link is the file it names, which a replacement
  // then leaves as it was.
  EXPECT_EQ(keep_backup("KELPDAY.DAT", "KELPDAY.BAK"), 0);
  ASSERT_EQ(::lstat(dir_.at("KELPDAY.BAK").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  dir_.write("shared/sched.dat", "newer");
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "newer");  // the same file until replaced
  ASSERT_TRUE(replace("KELPDAY.DAT", ReplacementFile::Links::follow));
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "newer");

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

TEST_F(ReplacementFileTest, KeepsTheOwnerAndGroupOfTheFileItReplaces) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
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

TEST_F(FileTest, TakesOwnerAndModeOfAnotherFile) {
  dir_.write("ORIG.DAT", "o");
  ASSERT_EQ(::chmod(dir_.at("ORIG.DAT").c_str(), 0604), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(dir_.at("ORIG.DAT").c_str(), 65534, 65534), 0);
  }
  File orig, copy;
  ASSERT_TRUE(orig.open("ORIG.DAT", "rb"));
  ASSERT_TRUE(copy.open("COPY.DAT", "wbx"));
  ASSERT_TRUE(copy.take_owner_and_mode_of(orig));
  struct stat st;
  ASSERT_EQ(::stat(dir_.at("COPY.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  File closed;
  EXPECT_FALSE(copy.take_owner_and_mode_of(closed));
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
    EXPECT_EQ(last_io_failure().name, c.name);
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
  EXPECT_EQ(remove_stale_replacements("."), 0u);  // still locked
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
  EXPECT_EQ(last_io_failure().name, "NODIR\\X.BBS");
}

// open_host opens a file by a host path found before, as open() would by
// its name, and reports failures under the DOS name.
TEST_F(FileTest, OpenHostIsOpenWithoutTheLookUp) {
  dir_.write("welcome.c0", "w");
  dir_.write("RO.BBS", "r");
  make_read_only("RO.BBS");
  dir_.mkdir("SUB");
  ASSERT_EQ(::mkfifo(dir_.at("PIPE").c_str(), 0644), 0);
  struct Case {
    const char* host;
    const char* mode;
    bool with_stat;
    int err;  // 0: opens
  };
  const Case cases[] = {
      {"welcome.c0", "rb", false, 0}, {"welcome.c0", "rb", true, 0},
      {"RO.BBS", "rb+", false, EACCES}, {"RO.BBS", "rb+", true, EACCES},
      {"SUB", "rb", false, EISDIR}, {"PIPE", "rb", false, EINVAL},
      {"PIPE", "rb", true, EINVAL}, {"GONE", "rb", false, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + (c.with_stat ? " with its stat" : ""));
    struct stat st;
    const bool seen = c.with_stat && ::stat(dir_.at(c.host).c_str(), &st) == 0;
    File f;
    EXPECT_EQ(f.open_host("K:\\NAME", dir_.at(c.host), c.mode, seen ? &st : nullptr), c.err == 0);
    if (c.err == 0) {
      char byte = 0;
      EXPECT_EQ(f.read(&byte, 1), 1u);
      continue;
    }
    EXPECT_EQ(f.error(), c.err);
    EXPECT_EQ(last_io_failure().name, "K:\\NAME");
  }
  File pipe;
  ASSERT_FALSE(pipe.open_host("P", dir_.at("PIPE"), "rb"));
  EXPECT_EQ(last_io_failure().message(), "P: not a regular file (a FIFO)");
}

}  // namespace
}  // namespace kelpday
