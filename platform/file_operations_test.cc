/*
 * Runs the by-name file functions against real files in a scratch directory and checks both the
 * result code and what is left on disk. Files are set up and read back under their exact host
 * names, while the calls use DOS names, often in another case, so name lookup is tested along the
 * way. Refusals are checked as closely as successes: the recorded reason must fit, and the files
 * involved must be unchanged.
 */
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

  // unlink() looks at the directory's permissions, not the file's own mode, so only the check made
  // before it can refuse here.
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
  // The existing b.txt is found under B.TXT despite the case, so the rename stops before the
  // kernel is asked.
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
    // Both calls share the source check in resolve_rename, which runs before the target is
    // touched, hence one reason for both.
    EXPECT_EQ(replace_file(c.from, "NEWS.BBS"), 1);
    EXPECT_EQ(last_io_failure().message(), c.reason);
    EXPECT_EQ(rename_file(c.from, "OTHER.BBS"), 1);
    EXPECT_EQ(last_io_failure().message(), c.reason);
  }
  EXPECT_EQ(dir_.read("NEWS.BBS"), "news");
  EXPECT_FALSE(dir_.exists("OTHER.BBS"));
  // A link to a file is moved as it stands.
  EXPECT_EQ(replace_file("LINK.BBS", "NEWS.BBS"), 0);
  // The link's relative target still resolves, because the link stayed in the same directory.
  EXPECT_EQ(dir_.read("NEWS.BBS"), "real");
}

TEST_F(FileTest, BackupIsTheOldFileUnderASecondName) {
  dir_.write("kelpday.dat", "old schedule");
  ASSERT_EQ(::chmod(dir_.at("kelpday.dat").c_str(), 0640), 0);
  dir_.write("KELPDAY.BAK", "older backup");
  // A hard link cannot be made over an existing name, so the older backup is removed first.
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
  // The commit must give the name a new file: writing in place would change the backup too, as
  // both names may share one inode.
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
  // The copy uses a 65536-byte buffer, so 200000 bytes take three full reads and one of 3392. The
  // pattern repeats every 182 bytes, which does not divide the buffer size, so swapped chunks
  // would show.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  dir_.write("BIG.DAT", big);
  dir_.write("copy.bak", "old");
  EXPECT_EQ(replace_with_copy("BIG.DAT", "COPY.BAK"), 0);
  EXPECT_EQ(dir_.read("copy.bak"), big);
  EXPECT_EQ(replace_with_copy("BIG.DAT", "NEW.BAK"), 0);
  EXPECT_EQ(dir_.read("NEW.BAK"), big);
  // The source is opened before the replacement is begun, so a missing source leaves the target
  // alone.
  EXPECT_EQ(replace_with_copy("NONE.DAT", "COPY.BAK"), 1);
  EXPECT_EQ(dir_.read("copy.bak"), big);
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
  // rename() ignores the mode of the file it replaces; the attribute check before it protects the
  // target and leaves the source in place.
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

}  // namespace
}  // namespace kelpday
