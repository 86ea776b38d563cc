#include "tools/pack/pack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "common/error_testing.h"
#include "common/history_writer.h"
#include "common/left_records.h"
#include "platform/captured_output.h"
#include "platform/file_size_limit.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ErrorExitTrap;

// A record whose kind and name tell it apart.
std::string rec(std::uint16_t kind, char tag) {
  // The tag goes into several fields, so a mix-up between records shows in the byte comparison.
  // For 'a' (97) next_index is 291, or 0x0123, which has two nonzero bytes.
  ScheduleRecord r;
  r.display_name.fill(tag);
  r.source_name[0] = tag;
  r.kind = kind;
  r.next_index = static_cast<std::uint16_t>(tag * 3);
  r.last_run_or_month = 0xabcd;
  const auto b = encode_record(r);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// A record's digest as KELPDAY.RUN holds it.
std::string hex_digest(const std::string& record) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X",
                record_digest(decode_record(reinterpret_cast<const std::uint8_t*>(record.data()))));
  return text;
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override { record_reset(); }
  void TearDown() override { record_reset(); }
  // Runs the packer; returns its status, or error_exit's code.
  int pack() {
    testing::CapturedOutput out, err;
    int status =
        ErrorExitTrap::exit_code_of([&] { status_ = run_pack(out.stream(), err.stream()); });
    if (status == -1000) status = status_;
    banner_ = out.text();
    said_ = err.text();
    return status;
  }
  static struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }
  testing::ScratchDir dir_;
  ErrorExitTrap trap_;
  int status_ = 0;
  std::string banner_;
  std::string said_;  // what went to the error output
};

TEST_F(PackTest, KeepsEveryRecordWithANonzeroKind) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"all deleted", rec(0, 'a') + rec(0, 'b'), ""},
      {"mixed, in order", rec(1, 'a') + rec(0, 'b') + rec(4, 'c') + rec(0, 'd') + rec(2, 'e'),
       rec(1, 'a') + rec(4, 'c') + rec(2, 'e')},
      {"unknown kinds are kept", rec(7, 'a') + rec(0xffff, 'b') + rec(0x0100, 'c'),
       rec(7, 'a') + rec(0xffff, 'b') + rec(0x0100, 'c')},
      {"incomplete last record dropped", rec(3, 'a') + rec(1, 'b').substr(0, 33), rec(3, 'a')},
      {"only a fragment", std::string(20, 'x'), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("KELPDAY.DAT", c.in);
    dir_.write("KDYTEMP.220", "left from an earlier run");
    EXPECT_EQ(pack(), 0);
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), c.out);
    EXPECT_FALSE(dir_.exists("KDYTEMP.220"));
    EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
    const std::size_t kept = c.out.size() / 34;
    const std::size_t removed = c.in.size() / 34 - kept;
    EXPECT_EQ(banner_, std::string(kPackBanner) + "Removed " + std::to_string(removed) +
                           (removed == 1 ? " deleted record; " : " deleted records; ") +
                           std::to_string(kept) + " kept.\n");
  }
}

// The digests of what this side left move with their records; the one of a
// record another program changed stays a mismatch.
TEST_F(PackTest, WhatThisSideLeftFollowsItsRecords) {
  const std::string left = "2027-01-01\r\nleft 2027-01-01 4 " + hex_digest(rec(1, 'a')) +
                           hex_digest(rec(0, 'b')) + "00000000" + hex_digest(rec(0, 'd')) + "\r\n";
  dir_.write("KELPDAY.RUN", left);
  // Record 2 changed by another program, record 4 appended by it.
  dir_.write("KELPDAY.DAT", rec(1, 'a') + rec(0, 'b') + rec(4, 'c') + rec(0, 'd') + rec(2, 'e'));
  ASSERT_EQ(pack(), 0) << said_;
  EXPECT_EQ(dir_.read("KELPDAY.RUN"),
            "2027-01-01\r\nleft 2027-01-01 2 " + hex_digest(rec(1, 'a')) + "00000000\r\n");
}

TEST_F(PackTest, LowerCaseDataFileIsReplacedUnderItsName) {
  dir_.write("kelpday.dat", rec(0, 'a') + rec(1, 'b'));
  EXPECT_EQ(pack(), 0);
  EXPECT_EQ(dir_.read("kelpday.dat"), rec(1, 'b'));
  // A rename to the upper-case spelling would leave two data files, the old one unpacked.
  EXPECT_FALSE(dir_.exists("KELPDAY.DAT"));
}

TEST_F(PackTest, ASymbolicLinkToTheDataFileStaysOneAndItsFileIsPacked) {
  dir_.mkdir("shared");
  dir_.write("shared/sched.dat", rec(0, 'a') + rec(1, 'b'));
  ASSERT_EQ(::symlink("shared/sched.dat", dir_.at("KELPDAY.DAT").c_str()), 0);
  EXPECT_EQ(pack(), 0) << said_;
  EXPECT_TRUE(S_ISLNK(stat_of(dir_.at("KELPDAY.DAT")).st_mode));
  EXPECT_EQ(dir_.read("shared/sched.dat"), rec(1, 'b'));
  EXPECT_FALSE(dir_.exists("KDYTEMP.220"));
  // The temporary file is made in the link target's directory, so both places are checked for
  // leftovers.
  EXPECT_FALSE(dir_.exists("shared/KDYTEMP.220"));
}

TEST_F(PackTest, MissingDataFileIsSaidAndLeavesNothing) {
  dir_.write("KELPDAY.LOG", "KELPDAY 2.20: File I/O Error\r\n");
  EXPECT_EQ(pack(), 1);
  EXPECT_EQ(said_, "kdypack: KELPDAY.DAT: No such file or directory\n");
  EXPECT_FALSE(dir_.exists("KDYTEMP.220"));
  EXPECT_FALSE(dir_.exists("KELPDAY.DAT"));
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KELPDAY 2.20: File I/O Error\r\n");
  dir_.write("KELPDAY.LOG", "");
  std::remove(dir_.at("KELPDAY.LOG").c_str());
  EXPECT_EQ(pack(), 1);
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
}

TEST_F(PackTest, DataFileThatIsNotAFileIsRefusedAtOnce) {
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(dir_.at("KELPDAY.DAT").c_str(), 0644), 0); },
       "not a regular file (a FIFO)"},
      {"a directory", [&] { dir_.mkdir("KELPDAY.DAT"); }, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    EXPECT_EQ(pack(), 1);  // and does not hang on the FIFO
    EXPECT_EQ(said_, std::string("kdypack: File I/O Error: KELPDAY.DAT: ") + c.reason + "\n");
    EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KDYPACK: File I/O Error\r\n");
    EXPECT_FALSE(dir_.exists("KDYTEMP.220"));
    EXPECT_FALSE(S_ISREG(stat_of(dir_.at("KELPDAY.DAT")).st_mode));  // left as it was
    std::filesystem::remove_all(dir_.at("KELPDAY.DAT"));
    std::filesystem::remove(dir_.at("KELPDAY.LOG"));
  }
}

TEST_F(PackTest, PlantedLinkAsTempFileIsRemovedNotFollowed) {
  dir_.write("VICTIM", "must stay");
  const std::string data = rec(0, 'a') + rec(1, 'b');
  // The lower-case link must be found too, because the stale name is looked up without regard to
  // case.
  for (const char* link : {"KDYTEMP.220", "kdytemp.220"}) {
    SCOPED_TRACE(link);
    dir_.write("KELPDAY.DAT", data);
    ASSERT_EQ(::symlink("VICTIM", dir_.at(link).c_str()), 0);
    EXPECT_EQ(pack(), 0);
    EXPECT_EQ(dir_.read("VICTIM"), "must stay");
    // Had the link stayed in place, the rename would have put the link itself under the data
    // file's name.
    EXPECT_TRUE(S_ISREG(stat_of(dir_.at("KELPDAY.DAT")).st_mode));  // not the link
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), rec(1, 'b'));
    EXPECT_FALSE(dir_.exists(link));
  }
}

TEST_F(PackTest, StaleReadOnlyTempFileIsReplaced) {
  dir_.write("KELPDAY.DAT", rec(1, 'a'));
  dir_.write("KDYTEMP.220", "left by a pack of a read-only data file");
  // Unlinking needs write permission on the directory, not on the file, so mode 0444 does not stop
  // the removal.
  ASSERT_EQ(::chmod(dir_.at("KDYTEMP.220").c_str(), 0444), 0);
  EXPECT_EQ(pack(), 0);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), rec(1, 'a'));
}

TEST_F(PackTest, PackedFileKeepsOwnerGroupAndMode) {
  const bool root = ::geteuid() == 0;
  dir_.write("KELPDAY.DAT", rec(0, 'a') + rec(1, 'b'));
  ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0640), 0);
  if (root) {
    ASSERT_EQ(::chown(dir_.at("KELPDAY.DAT").c_str(), 65534, 65534), 0);
  }
  // With no umask to trim the new file's permissions, 0640 can only come from copying the data
  // file's mode. The mask belongs to the whole process, so it is put back right after the run.
  const mode_t old_mask = ::umask(0);
  EXPECT_EQ(pack(), 0);
  ::umask(old_mask);
  const struct stat st = stat_of(dir_.at("KELPDAY.DAT"));
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), rec(1, 'b'));
}

TEST_F(PackTest, WriteThatFailsLeavesTheDataFileAndNoTempFile) {
  std::string data;
  for (int i = 0; i < 300; ++i) data += rec(1, static_cast<char>('a' + i % 26));
  dir_.write("KELPDAY.DAT", data);
  {
    // No file may grow past 1000 bytes: the packed copy does not fit.
    testing::ScopedFileSizeLimit full(1000);
    EXPECT_EQ(pack(), 1);
  }
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), data);
  EXPECT_FALSE(dir_.exists("KDYTEMP.220"));
  EXPECT_EQ(said_, "kdypack: File I/O Error: KDYTEMP.220: File too large\n");
}

TEST_F(PackTest, RecordsAcrossManyBlocks) {
  // More records than one block holds, and an incomplete one at the end.
  std::string data, packed;
  // 70001 records fill two blocks of 32768 and leave 4465 for a third. Every fifth is deleted,
  // 14001 in all, so 56000 remain.
  for (int i = 0; i < 70001; ++i) {
    std::string r = rec(i % 5 == 0 ? 0 : static_cast<std::uint16_t>(1 + i % 4), 'a');
    // The first three bytes carry the record's number, so a lost, repeated or reordered block
    // changes the result. 70000 is 0x011170, hence the third byte.
    r[0] = static_cast<char>(i & 0xff);
    r[1] = static_cast<char>((i >> 8) & 0xff);
    r[2] = static_cast<char>(i >> 16);
    data += r;
    if (i % 5 != 0) packed += r;
  }
  dir_.write("KELPDAY.DAT", data + rec(1, 'z').substr(0, 20));
  EXPECT_EQ(pack(), 0);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), packed);
}

TEST_F(PackTest, TempFileThatCannotBeCreatedLeavesTheDataFile) {
  const std::string data = rec(0, 'a') + rec(1, 'b');
  dir_.write("KELPDAY.DAT", data);
  // unlink fails on a directory, so the run ends before a temporary file is made, and the cleanup
  // has nothing of its own to remove.
  dir_.mkdir("KDYTEMP.220");
  EXPECT_EQ(pack(), 1);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), data);
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KDYPACK: File I/O Error\r\n");
}

TEST_F(PackTest, EachPackIsInTheHistory) {
  const auto history = [] {
    std::vector<HistoryEntry> e;
    read_history({}, {}, [&](const HistoryEntry& entry) { e.push_back(entry); });
    return e;
  };
  dir_.write("KELPDAY.DAT", rec(1, 'a') + rec(0, 'b') + rec(4, 'c') + rec(0, 'd') + rec(2, 'e'));
  ASSERT_EQ(pack(), 0);
  std::vector<HistoryEntry> e = history();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].program, "kdypack");
  EXPECT_EQ(e[0].action, "pack");
  EXPECT_EQ(e[0].to, "KELPDAY.DAT");
  EXPECT_EQ(e[0].result, "ok");
  // Five records read and three kept give two changed. The counts are in the second of the pack's
  // two entries.
  EXPECT_EQ(std::make_tuple(e[1].records, e[1].changed, e[1].failed), std::make_tuple(5u, 2u, 0u));

  // The data file opens before this failure, so the error hook records it, adding two more
  // entries.
  dir_.mkdir("KDYTEMP.220");
  EXPECT_EQ(pack(), 1);
  e = history();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[2].result, "failed");
  EXPECT_EQ(e[2].reason, "KDYTEMP.220: Is a directory");
  EXPECT_EQ(e[3].result, "failed");

  // Without a data file the packer touches nothing, the history neither.
  std::remove(dir_.at("KELPDAY.DAT").c_str());
  std::remove(dir_.at(kHistoryFileName).c_str());
  EXPECT_EQ(pack(), 1);
  EXPECT_FALSE(dir_.exists(kHistoryFileName));
}

TEST_F(PackTest, ReadOnlyDataFileIsNotReplaced) {
  const std::string data = rec(0, 'a') + rec(1, 'b');
  dir_.write("KELPDAY.DAT", data);
  ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0444), 0);
  // The failed rename is a normal return, not error_exit, so the cleanup hook does not run and the
  // packed copy stays.
  EXPECT_EQ(pack(), kPackRenameFailed);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), data);
  EXPECT_EQ(dir_.read("KDYTEMP.220"), rec(1, 'b'));
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));  // no message for a failed rename
}

}  // namespace
}  // namespace kelpday
