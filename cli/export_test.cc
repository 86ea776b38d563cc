#include "cli/export.h"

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
      copy_line + "\n" + R"({"kind":"deleted","display":"deleted","source":"OLD","bbs_only":false})" +
      "\n" + copy_line + "\n";
  EXPECT_EQ(out_.str(), expected);
  EXPECT_EQ(err_.str(),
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
  for (std::size_t i = 0; i < 3 * kRecordsPerBlock + 1; ++i) {
    const std::string r = records.next();
    bytes += r;
    expected += record_json_line(testing::to_array<RecordBytes>(r)) + "\n";
  }
  dir_.write("KELPDAY.DAT", bytes);
  ASSERT_EQ(export_to("out.jsonl"), 0);
  EXPECT_TRUE(dir_.read("out.jsonl") == expected);
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ExportTest, NoScheduleExportsNothing) {
  ASSERT_EQ(export_to(""), 0);
  EXPECT_EQ(out_.str(), "");
  ASSERT_EQ(export_to("out.jsonl"), 0);
  EXPECT_EQ(dir_.read("out.jsonl"), "");
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsAFileErrorAndStaysAsItWas) {
  dir_.write("KELPDAY.DAT", Rec{"XMAS", "X", 3, 0, 0, 12, 25}.bytes());
  EXPECT_EQ(export_to("no/such/dir/out.jsonl"), 2);
  EXPECT_EQ(err_.str(), "kelpday: cannot write the export: no/such/dir/out.jsonl: No such file or directory\n");

  std::ofstream full("/dev/full");
  if (!full) GTEST_SKIP() << "no /dev/full";
  std::ostringstream err;
  full.rdbuf()->pubsetbuf(nullptr, 0);
  EXPECT_EQ(export_schedule("", full, err), 2);
  EXPECT_EQ(err.str(), "kelpday: cannot write the export: standard output: No space left on device\n");
}

}  // namespace
}  // namespace kelpday
