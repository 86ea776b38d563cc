#include "tools/pack/pack.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/error_testing.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ErrorExitTrap;

// A record whose kind and name tell it apart.
std::string rec(std::uint16_t kind, char tag) {
  ScheduleRecord r;
  r.display_name.fill(tag);
  r.source_name[0] = tag;
  r.kind = kind;
  r.next_index = static_cast<std::uint16_t>(tag * 3);
  r.last_run_or_month = 0xabcd;
  const auto b = encode_record(r);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override { record_reset(); }
  void TearDown() override { record_reset(); }
  // Runs the packer; returns its status, or error_exit's code.
  int pack() {
    std::FILE* out = std::tmpfile();
    int status = ErrorExitTrap::exit_code_of([&] { status_ = run_pack(out); });
    if (status == -1000) status = status_;
    std::rewind(out);
    char buf[128] = {};
    banner_ = std::fgets(buf, sizeof buf, out) ? buf : "";
    std::fclose(out);
    return status;
  }
  testing::ScratchDir dir_;
  ErrorExitTrap trap_;
  int status_ = 0;
  std::string banner_;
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
      {"incomplete last record dropped", rec(3, 'a') + rec(1, 'b').substr(0, 33),
       rec(3, 'a')},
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
    EXPECT_EQ(banner_, kPackBanner);
  }
}

TEST_F(PackTest, LowerCaseDataFileIsReplacedUnderItsName) {
  dir_.write("kelpday.dat", rec(0, 'a') + rec(1, 'b'));
  EXPECT_EQ(pack(), 0);
  EXPECT_EQ(dir_.read("kelpday.dat"), rec(1, 'b'));
  EXPECT_FALSE(dir_.exists("KELPDAY.DAT"));
}

TEST_F(PackTest, MissingDataFileLeavesAnEmptyTempFileAndALogLine) {
  dir_.write("KELPDAY.LOG", "KELPDAY 2.20: File I/O Error\r\n");
  EXPECT_EQ(pack(), 1);
  EXPECT_EQ(dir_.read("KDYTEMP.220"), "");
  EXPECT_FALSE(dir_.exists("KELPDAY.DAT"));
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KELPDAY 2.20: File I/O Error\r\nKDYPACK: File I/O Error\r\n");
}

TEST_F(PackTest, TempFileThatCannotBeCreatedLeavesTheDataFile) {
  const std::string data = rec(0, 'a') + rec(1, 'b');
  dir_.write("KELPDAY.DAT", data);
  dir_.mkdir("KDYTEMP.220");
  EXPECT_EQ(pack(), 1);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), data);
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KDYPACK: File I/O Error\r\n");
}

TEST_F(PackTest, ReadOnlyDataFileIsNotReplaced) {
  const std::string data = rec(0, 'a') + rec(1, 'b');
  dir_.write("KELPDAY.DAT", data);
  ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0444), 0);
  EXPECT_EQ(pack(), kPackRenameFailed);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), data);
  EXPECT_EQ(dir_.read("KDYTEMP.220"), rec(1, 'b'));
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));  // no message for a failed rename
}

}  // namespace
}  // namespace kelpday
