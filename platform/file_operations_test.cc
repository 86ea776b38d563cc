#include "platform/file_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file.h"
#include "platform/file_test_fixture.h"
#include "platform/replacement_file.h"

namespace kelpday {
namespace {

TEST_F(FileTest, DeleteAndSize) {
  dir_.write("news.bbs", "12345");
  dir_.write("RO.BBS", "r");
  make_read_only("RO.BBS");
  dir_.mkdir("SUB");
  EXPECT_EQ(file_size("NEWS.BBS"), 5u);
  EXPECT_TRUE(file_exists("News.Bbs"));
  EXPECT_FALSE(file_size("SUB").has_value());
  EXPECT_FALSE(file_exists("NONE.BBS"));

  const IoResult<> read_only = delete_file("RO.BBS");  // read-only attribute, also for root
  ASSERT_FALSE(read_only.ok());
  EXPECT_EQ(read_only.failure().err, EACCES);
  EXPECT_TRUE(dir_.exists("RO.BBS"));
  EXPECT_FALSE(delete_file("NONE.BBS").ok());
  EXPECT_FALSE(delete_file("SUB").ok());
  EXPECT_TRUE(delete_file("NEWS.BBS").ok());
  EXPECT_FALSE(dir_.exists("news.bbs"));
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
    const IoResult<> replaced = replace_file(c.from, "NEWS.BBS");
    ASSERT_FALSE(replaced.ok());
    EXPECT_EQ(replaced.failure().message(), c.reason);
  }
  EXPECT_EQ(dir_.read("NEWS.BBS"), "news");
  // A link to a file is moved as it stands.
  EXPECT_TRUE(replace_file("LINK.BBS", "NEWS.BBS").ok());
  EXPECT_EQ(dir_.read("NEWS.BBS"), "real");
}

TEST_F(FileTest, BackupIsACopyOfTheOldFile) {
  dir_.write("kelpday.dat", "old schedule");
  ASSERT_EQ(::chmod(dir_.at("kelpday.dat").c_str(), 0640), 0);
  dir_.write("KELPDAY.BAK", "older backup");
  EXPECT_TRUE(keep_backup("KELPDAY.DAT", "KELPDAY.BAK").ok());
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "old schedule");
  struct stat st;
  ASSERT_EQ(::stat(dir_.at("KELPDAY.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The file keeps its one name: the run refuses a data file of two.
  ASSERT_EQ(::stat(dir_.at("kelpday.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 1u);
  // Replacing the file leaves the backup as it was.
  ReplacementFile r;
  ASSERT_TRUE(r.begin("KELPDAY.DAT"));
  EXPECT_EQ(r.write("new", 3), 3u);
  ASSERT_TRUE(r.commit());
  EXPECT_EQ(dir_.read("kelpday.dat"), "new");
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "old schedule");

  dir_.mkdir("SUB.BAK");
  const IoResult<> onto_directory = keep_backup("KELPDAY.DAT", "SUB.BAK");
  ASSERT_FALSE(onto_directory.ok());
  EXPECT_EQ(onto_directory.failure().err, EISDIR);
  EXPECT_FALSE(keep_backup("NONE.DAT", "NONE.BAK").ok());
  EXPECT_FALSE(dir_.exists("NONE.BAK"));
}

TEST_F(FileTest, CopyReplacesItsTarget) {
  std::string big(200000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  dir_.write("BIG.DAT", big);
  dir_.write("copy.bak", "old");
  EXPECT_TRUE(replace_with_copy("BIG.DAT", "COPY.BAK").ok());
  EXPECT_EQ(dir_.read("copy.bak"), big);
  EXPECT_TRUE(replace_with_copy("BIG.DAT", "NEW.BAK").ok());
  EXPECT_EQ(dir_.read("NEW.BAK"), big);
  EXPECT_FALSE(replace_with_copy("NONE.DAT", "COPY.BAK").ok());
  EXPECT_EQ(dir_.read("copy.bak"), big);
}

TEST_F(FileTest, ReplaceKeepsTheTargetsHostName) {
  dir_.write("NEW.TMP", "new");
  dir_.write("kelpday.dat", "old");
  EXPECT_TRUE(replace_file("NEW.TMP", "KELPDAY.DAT").ok());
  EXPECT_EQ(dir_.read("kelpday.dat"), "new");
  EXPECT_FALSE(dir_.exists("KELPDAY.DAT"));
  EXPECT_FALSE(dir_.exists("NEW.TMP"));

  dir_.write("NEW.TMP", "newer");
  make_read_only("kelpday.dat");
  const IoResult<> onto_read_only = replace_file("NEW.TMP", "KELPDAY.DAT");
  ASSERT_FALSE(onto_read_only.ok());
  EXPECT_EQ(onto_read_only.failure().err, EACCES);
  EXPECT_EQ(dir_.read("kelpday.dat"), "new");
  EXPECT_TRUE(dir_.exists("NEW.TMP"));
  EXPECT_FALSE(replace_file("GONE.TMP", "KELPDAY.DAT").ok());
}

TEST_F(FileTest, AppendTextCreatesAndGrows) {
  EXPECT_TRUE(append_text("KELPDAY.LOG", "one\r\n").ok());
  EXPECT_TRUE(append_text("kelpday.log", "two\r\n").ok());
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "one\r\ntwo\r\n");
  EXPECT_FALSE(append_text("NODIR\\X.LOG", "x").ok());
  EXPECT_FALSE(append_text("\\dev\\full", "x").ok());  // a device, not a file
  EXPECT_TRUE(sync_parent_dir("KELPDAY.LOG").ok());
}

// Each failure names the file it concerns: the target of a rename or a copy
// that cannot take the name, the source otherwise, and a failure kept by a
// caller still names its file after later operations have failed on others.
TEST_F(FileTest, EachFailureNamesTheFileItConcerns) {
  dir_.write("A.TXT", "a");
  dir_.write("B.TXT", "b");
  dir_.mkdir("SUB");
  make_read_only("B.TXT");
  struct Case {
    const char* what;
    IoResult<> result;
    const char* name;
    int err;
  };
  const Case cases[] = {
      {"replace of a missing file", replace_file("NONE.TXT", "C.TXT"), "NONE.TXT", ENOENT},
      {"replace of a read-only file", replace_file("A.TXT", "B.TXT"), "B.TXT", EACCES},
      {"copy of a missing file", replace_with_copy("NONE.TXT", "C.TXT"), "NONE.TXT", ENOENT},
      {"copy onto a directory", replace_with_copy("A.TXT", "SUB"), "SUB", EISDIR},
      {"backup onto a read-only file", keep_backup("A.TXT", "B.TXT"), "B.TXT", EACCES},
      {"append in a missing directory", append_text("NODIR\\X.LOG", "x"), "NODIR\\X.LOG", ENOENT},
      {"flush of a missing directory", sync_parent_dir("NODIR\\X.LOG"), "NODIR\\X.LOG", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.result.ok());
    EXPECT_EQ(c.result.failure().name, c.name);
    EXPECT_EQ(c.result.failure().err, c.err);
    EXPECT_EQ(c.result.failure().message(), std::string(c.name) + ": " + std::strerror(c.err));
  }
  EXPECT_EQ(dir_.read("A.TXT"), "a");
  EXPECT_EQ(dir_.read("B.TXT"), "b");
}

}  // namespace
}  // namespace kelpday
