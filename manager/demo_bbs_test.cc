#include "manager/demo_bbs.h"

#include <gtest/gtest.h>

#include "commit/schedule_file.h"
#include "common/config.h"
#include "common/record.h"
#include "engine/planner.h"
#include "platform/scratch_dir.h"
#include "tests/reference/step_disk_files.h"
#include "tests/reference/step_executor.h"

namespace kelpday {
namespace {

TEST(DemoBbs, ScheduleRunsOnItsFiles) {
  testing::ScratchDir dir;
  record_reset();
  ASSERT_TRUE(lay_out_demo_bbs());
  ASSERT_TRUE(config_read().ok());
  EXPECT_EQ(path_text(config.display_path), kDemoDisplayPath);
  ASSERT_TRUE(data_file_open_update());
  std::vector<std::uint16_t> kinds;
  for (std::uint64_t i = 0; record_read(i) == 0; ++i) kinds.push_back(current_record.kind);
  EXPECT_EQ(kinds, (std::vector<std::uint16_t>{1, 1, 1, 2, 3, 0, 4}));

  // On Christmas Eve, a Monday in 2029: every rotation, the move and no other.
  const ScheduleRead read = read_schedule(data_file);
  ASSERT_TRUE(read.ok);
  DiskFiles files;
  DataFileRecords store(data_file);
  const RunOutcome outcome = execute_plan(
      plan_run(run_settings(config), read.records, make_date(2029, 12, 24)), files, store);
  EXPECT_EQ(outcome.failures, 0u);
  EXPECT_EQ(dir.read("DISPLAY/WELCOME.BBS"), dir.read("DATA/WELCOME.B0"));
  EXPECT_EQ(dir.read("DISPLAY/BULLETIN.CLR"), dir.read("DATA/BULL.C0"));
  EXPECT_TRUE(dir.exists("DISPLAY/LOGON.BBS"));
  EXPECT_TRUE(dir.exists("DISPLAY/XMAS.CLR"));
  EXPECT_FALSE(dir.exists("DATA/XMAS.CLR"));
  EXPECT_NE(dir.read("DISPLAY/NEWS.BBS"), dir.read("DATA/NEWS.BBS"));
  EXPECT_TRUE(dir.exists("DISPLAY/SUMMER.BBS"));
  ASSERT_EQ(record_read(0), 0);
  EXPECT_EQ(current_record.next_index, 1);
  record_reset();
}

}  // namespace
}  // namespace kelpday
