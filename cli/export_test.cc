#include "cli/export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cli/schedule_reader.h"
#include "cli/text_form_fixture.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::Rec;

class ExportTest : public ::testing::Test {
 protected:
  // Both streams are emptied first, so a check sees only what the latest export wrote.
  int export_to(const std::string& file) {
    out_.str("");
    err_.str("");
    return export_schedule(file, out_, err_);
  }
  testing::ScratchDir dir_;
  std::ostringstream out_, err_;
};

TEST_F(ExportTest, OneLineForEveryRecordInFileOrder) {
  const Rec copy{"XMAS", "XMASNEW", 3, 0, 0, 12, 25};
  const Rec deleted{"deleted", "OLD", 0};
  dir_.write("KELPDAY.DAT", copy.bytes() + deleted.bytes() + copy.bytes() + "12345");
  ASSERT_EQ(export_to(""), 0);
  const std::string copy_line =
      R"({"kind":"copy","display":"XMAS","source":"XMASNEW","bbs_only":false,"month":12,"day":25})";
  const std::string expected =
      copy_line + "\n" +
      R"({"kind":"deleted","display":"deleted","source":"OLD","bbs_only":false})" + "\n" +
      copy_line + "\n";
  EXPECT_EQ(out_.str(), expected);
  EXPECT_EQ(
      err_.str(),
      "kelpday: KELPDAY.DAT ends in 5 bytes of an incomplete record, which is not exported\n");

  // Into a file, "-" for standard output: the same lines.
  ASSERT_EQ(export_to("schedule.jsonl"), 0);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(dir_.read("schedule.jsonl"), expected);
  ASSERT_EQ(export_to("-"), 0);
  EXPECT_EQ(out_.str(), expected);
}

TEST_F(ExportTest, ReadsAcrossBlocks) {
  testing::RecordGenerator records(7);
  std::string bytes, expected;
  // Three full blocks are written from inside the read loop; the one record over them goes out
  // only with the flush after it.
  for (std::size_t i = 0; i < 3 * kRecordsPerBlock + 1; ++i) {
    const std::string r = records.next();
    bytes += r;
    expected += record_json_line(testing::to_array<RecordBytes>(r)) + "\n";
  }
  dir_.write("KELPDAY.DAT", bytes);
  ASSERT_EQ(export_to("out.jsonl"), 0);
  // EXPECT_TRUE keeps a failure from printing both long texts.
  EXPECT_TRUE(dir_.read("out.jsonl") == expected);
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ExportTest, NoScheduleExportsNothing) {
  ASSERT_EQ(export_to(""), 0);
  EXPECT_EQ(out_.str(), "");
  // A missing schedule is no error: the target is still made, with no bytes in it.
  ASSERT_EQ(export_to("out.jsonl"), 0);
  EXPECT_EQ(dir_.read("out.jsonl"), "");
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsAFileErrorAndStaysAsItWas) {
  dir_.write("KELPDAY.DAT", Rec{"XMAS", "X", 3, 0, 0, 12, 25}.bytes());
  EXPECT_EQ(export_to("no/such/dir/out.jsonl"), 2);
  EXPECT_EQ(err_.str(),
            "kelpday: cannot write the export: no/such/dir/out.jsonl: No such file or directory\n");

  std::ofstream full("/dev/full");
  ASSERT_TRUE(full) << "no /dev/full";
  std::ostringstream err;
  full.rdbuf()->pubsetbuf(nullptr, 0);
  EXPECT_EQ(export_schedule("", full, err), 2);
  EXPECT_EQ(err.str(),
            "kelpday: cannot write the export: standard output: No space left on device\n");
}

// lstat looks at the name itself, so a symbolic link is seen as a link and not as the file it
// leads to.
struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The schedule's own files are never an output, by any name: each stays the
// same file with the same bytes.
TEST_F(ExportTest, TheSchedulesOwnFilesAreRefusedByAnyName) {
  const std::string records = Rec{"XMAS", "X", 3, 0, 0, 12, 25}.bytes();
  dir_.write("KELPDAY.DAT", records);
  for (const char* name :
       {"KELPDAY.CFG", "KELPDAY.RUN", "KELPDAY.LCK", "KELPDAY.BAK", "KELPDAY.LOG", "KDYTEMP.220"}) {
    dir_.write(name, std::string(name) + " bytes");
  }
  dir_.mkdir("sub");
  dir_.mkdir("other");
  ASSERT_EQ(::link(dir_.at("KELPDAY.LCK").c_str(), dir_.at("other/lock").c_str()), 0);
  ASSERT_EQ(::symlink("../KELPDAY.DAT", dir_.at("other/link.jsonl").c_str()), 0);
  const std::string targets[] = {
      "KELPDAY.DAT",          "kelpday.dat",      "./KELPDAY.DAT", "sub/../KELPDAY.DAT",
      dir_.at("KELPDAY.DAT"), "other/link.jsonl", "KELPDAY.CFG",   "KELPDAY.RUN",
      "KELPDAY.LCK",          "other/lock",       "KELPDAY.BAK",   "KELPDAY.LOG",
      "kdytemp.220",          "KELPDAY.NEW",
  };
  const auto files = {std::string("KELPDAY.DAT"), std::string("KELPDAY.LCK"),
                      std::string("KELPDAY.RUN"), std::string("KELPDAY.CFG")};
  std::vector<ino_t> inodes;
  for (const std::string& f : files) inodes.push_back(stat_of(dir_.at(f)).st_ino);
  for (const std::string& target : targets) {
    EXPECT_EQ(export_to(target), 2) << target;
    EXPECT_EQ(err_.str(), "kelpday: cannot write the export: " + target +
                              ": one of the schedule's own files; refused\n");
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), records) << target;
    EXPECT_EQ(dir_.read("KELPDAY.LCK"), "KELPDAY.LCK bytes") << target;
    std::size_t i = 0;
    for (const std::string& f : files) EXPECT_EQ(stat_of(dir_.at(f)).st_ino, inodes[i++]) << target;
  }
  EXPECT_FALSE(dir_.exists("KELPDAY.NEW"));
  // Another directory's KELPDAY.DAT is not this schedule's.
  EXPECT_EQ(export_to("other/KELPDAY.DAT"), 0) << err_.str();
  EXPECT_EQ(dir_.read("other/KELPDAY.DAT"),
            record_json_line(testing::to_array<RecordBytes>(records)) + "\n");
}

// Targets that are not a regular file keep what they are.
TEST_F(ExportTest, TargetsThatAreNotRegularFilesKeepTheirKind) {
  dir_.write("KELPDAY.DAT", Rec{"XMAS", "X", 3, 0, 0, 12, 25}.bytes());
  dir_.write("real.jsonl", "old");
  ASSERT_EQ(::symlink("real.jsonl", dir_.at("link.jsonl").c_str()), 0);
  ASSERT_EQ(export_to("link.jsonl"), 0) << err_.str();
  // The export must replace the file behind the link and not the link.
  EXPECT_TRUE(S_ISLNK(stat_of(dir_.at("link.jsonl")).st_mode));
  EXPECT_NE(dir_.read("real.jsonl"), "old");
  ASSERT_EQ(export_to("/dev/null"), 0) << err_.str();
  EXPECT_TRUE(S_ISCHR(stat_of("/dev/null").st_mode));
}

// An existing FILE is replaced by a new file with its mode and owner (another
// user's when run as root, as CI runs).
TEST_F(ExportTest, AnExistingFileKeepsItsModeAndOwner) {
  dir_.write("KELPDAY.DAT", Rec{"XMAS", "X", 3, 0, 0, 12, 25}.bytes());
  dir_.write("out.jsonl", "old");
  const bool root = ::geteuid() == 0;
  const uid_t uid = root ? 65534 : ::geteuid();
  const gid_t gid = root ? 65534 : ::getegid();
  ASSERT_EQ(::chown(dir_.at("out.jsonl").c_str(), uid, gid), 0);
  ASSERT_EQ(::chmod(dir_.at("out.jsonl").c_str(), 0604), 0);
  const ino_t before = stat_of(dir_.at("out.jsonl")).st_ino;
  ASSERT_EQ(export_to("out.jsonl"), 0) << err_.str();
  const struct stat st = stat_of(dir_.at("out.jsonl"));
  EXPECT_NE(st.st_ino, before);  // a new file, not the old one rewritten
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(st.st_uid, uid);
  EXPECT_EQ(st.st_gid, gid);
  EXPECT_NE(dir_.read("out.jsonl"), "old");
}

}  // namespace
}  // namespace kelpday
