// Runs carried out on the disk: the planner's plans through DiskFiles and
// the data file, in a scratch BBS, and the group commit held against them.
#include "tests/reference/step_disk_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "commit/group_disk_files.h"
#include "commit/schedule_file.h"
#include "platform/file_size_limit.h"
#include "steps/calendar.h"
#include "tests/reference/bbs_fixture.h"

namespace kelpday::testing {
namespace {

const CivilDate kChristmas = make_date(2027, 12, 25);

using DiskRun = ScratchBbs;

TEST_F(DiskRun, AtMostThreeAlternativesTakeTurns) {
  for (std::uint16_t file_count : {3, 5}) {
    write_records({rotation("WELCOME", "WELC", file_count, 0)});
    prepare_alternatives("WELC", 5);
    for (int i : {0, 1, 2, 0, 1}) {
      ASSERT_EQ(run_on(kChristmas).failures, 0u);
      EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "WELC.C" + std::to_string(i)) << file_count;
      EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELC.B" + std::to_string(i)) << file_count;
    }
    EXPECT_EQ(stored()[0].next_index, 2) << file_count;
  }
}

TEST_F(DiskRun, AMissingFileBetweenTwoGoodRecordsFailsThatRecordAlone) {
  write_records({rotation("FIRST", "FIRST", 2, 0), rotation("WELCOME", "WELCOME", 3, 1),
                 rotation("LAST", "LAST", 2, 0)});
  prepare_alternatives("FIRST", 1);
  prepare_alternatives("LAST", 1);
  dir_.write("KDAT/WELCOME.B1", "b1");
  dir_.write("DISP/WELCOME.CLR", "old clr");
  dir_.write("DISP/WELCOME.BBS", "old bbs");
  const RunOutcome out = run_on(kChristmas);
  EXPECT_FALSE(out.stopped);
  EXPECT_EQ(out.failures, 1u);
  EXPECT_EQ(out.records[1].reason, "KDAT\\WELCOME.C1: No such file or directory");
  EXPECT_EQ(dir_.read("DISP/FIRST.CLR"), "FIRST.C0");
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "old clr");
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "old bbs");
  EXPECT_EQ(dir_.read("DISP/LAST.BBS"), "LAST.B0");
  const std::vector<ScheduleRecord> after = stored();
  EXPECT_EQ(after[0].next_index, 1);
  EXPECT_EQ(after[1].next_index, 1);
  EXPECT_EQ(after[2].next_index, 1);
}

TEST_F(DiskRun, MissingBbsAlternativeLeavesTheClrReplacedAndTheRecordAsItWas) {
  write_records({rotation("WELCOME", "WELCOME", 3, 1)});
  dir_.write("KDAT/WELCOME.C1", "c1");
  dir_.write("DISP/WELCOME.BBS", "old bbs");
  EXPECT_EQ(run_on(kChristmas).failures, 1u);
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "c1");
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "old bbs");
  EXPECT_EQ(stored()[0].next_index, 1);
}

TEST_F(DiskRun, BbsOnlyWithAnyNonzeroValueNeedsTheBAlternativesAlone) {
  write_records({rotation("MENU", "MENU", 3, 1, 0xFFFF)});
  dir_.write("KDAT/MENU.B1", "bbs one");
  dir_.write("DISP/MENU.CLR", "colour stays");
  ASSERT_EQ(run_on(kChristmas).failures, 0u);
  EXPECT_EQ(dir_.read("DISP/MENU.BBS"), "bbs one");
  EXPECT_EQ(dir_.read("DISP/MENU.CLR"), "colour stays");
  EXPECT_EQ(stored()[0].next_index, 2);
  EXPECT_EQ(stored()[0].bbs_only, 0xFFFF);
}

TEST_F(DiskRun, MoveNeverLosesTheDisplayFileAndDeleteFindsNothingTheSecondTime) {
  write_records({dated(2, "XMAS", "XMAS", 12, 25), dated(4, "OLD", "", 12, 25)});
  dir_.write("KDAT/XMAS.CLR", "prepared clr");
  dir_.write("DISP/XMAS.CLR", "old clr");
  dir_.write("DISP/XMAS.BBS", "old bbs");  // its prepared file is missing
  dir_.write("DISP/OLD.CLR", "c");
  ASSERT_EQ(run_on(kChristmas).failures, 0u);
  EXPECT_EQ(dir_.read("DISP/XMAS.CLR"), "prepared clr");
  EXPECT_FALSE(dir_.exists("KDAT/XMAS.CLR"));
  EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "old bbs");
  EXPECT_FALSE(dir_.exists("DISP/OLD.CLR"));
  const auto before = tree();
  const RunOutcome again = run_on(kChristmas);
  EXPECT_EQ(again.failures, 0u);
  EXPECT_EQ(tree(), before);
  for (const RecordOutcome& r : again.records) {
    for (const Step& s : r.steps) EXPECT_EQ(s.result, StepResult::nothing_to_do) << s.target;
  }
}

TEST_F(DiskRun, ADeleteOrMoveThatFailsForAnotherReasonFailsItsRecord) {
  write_records({dated(4, "OLD", "", 12, 25, 1), dated(2, "RO", "RO", 12, 25, 1),
                 dated(4, "NEXT", "", 12, 25, 1)});
  dir_.write("DISP/OLD.BBS", "read-only");
  ::chmod(dir_.at("DISP/OLD.BBS").c_str(), 0444);
  dir_.write("KDAT/RO.BBS", "prepared");
  dir_.write("DISP/RO.BBS", "read-only");
  ::chmod(dir_.at("DISP/RO.BBS").c_str(), 0444);
  dir_.write("DISP/NEXT.BBS", "next");
  const RunOutcome out = run_on(kChristmas);
  EXPECT_EQ(out.failures, 2u);
  EXPECT_EQ(out.records[0].reason, "DISP\\OLD.BBS: Permission denied");
  EXPECT_EQ(out.records[1].reason, "DISP\\RO.BBS: Permission denied");
  EXPECT_TRUE(dir_.exists("DISP/OLD.BBS"));
  EXPECT_EQ(dir_.read("KDAT/RO.BBS"), "prepared");
  EXPECT_FALSE(dir_.exists("DISP/NEXT.BBS"));
}

TEST_F(DiskRun, AnUnmappedDriveFailsTheStepsItNames) {
  ScopedEnv unmapped("KELPDAY_DRIVE_Q", std::nullopt);
  settings_.display_path = "Q:\\DISP\\";
  write_records({dated(4, "OLD", "", 12, 25, 1), dated(2, "NEW", "NEW", 12, 25, 1)});
  dir_.write("KDAT/NEW.BBS", "new");
  const RunOutcome out = run_on(kChristmas);
  EXPECT_EQ(out.failures, 2u);
  EXPECT_NE(out.records[0].reason.find("KELPDAY_DRIVE_Q"), std::string::npos);
  EXPECT_NE(out.records[1].reason.find("KELPDAY_DRIVE_Q"), std::string::npos);
  EXPECT_EQ(dir_.read("KDAT/NEW.BBS"), "new");
}

TEST_F(DiskRun, BlankPaddedAndLowerCaseNamesDesignateTheSameFiles) {
  write_records({rotation("WELCOME ", "WELC    ", 3, 0), dated(3, "NEWS    ", "NEWSSRC ", 12, 25)});
  dir_.write("KDAT/welc.c0", "clr zero");
  dir_.write("KDAT/Welc.B0", "bbs zero");
  dir_.write("DISP/welcome.clr", "old");
  dir_.write("KDAT/NEWSSRC.CLR", "news clr");
  dir_.write("KDAT/NEWSSRC.BBS", "news bbs");
  ASSERT_EQ(run_on(kChristmas).failures, 0u);
  EXPECT_EQ(dir_.read("DISP/welcome.clr"), "clr zero");
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "bbs zero");
  EXPECT_EQ(dir_.read("DISP/NEWS.CLR"), "news clr");
  EXPECT_FALSE(dir_.exists("DISP/WELCOME.CLR"));
}

TEST_F(DiskRun, TheScheduleIsReadToItsLastWholeRecord) {
  write_records({rotation("ONE", "ONE", 1, 0), rotation("TWO", "TWO", 1, 0)}, std::string(32, 'x'));
  File data;
  ASSERT_TRUE(data.open(kDataFileName, "rb"));
  const ScheduleRead read = read_schedule(data);
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(trimmed_name(read.records[1].display_name), "TWO");

  // 3,000 records come over in batches, each whole.
  std::vector<ScheduleRecord> many(3000, rotation("MANY", "MANY", 3, 0));
  for (std::size_t i = 0; i < many.size(); ++i) many[i].next_index = static_cast<std::uint16_t>(i);
  write_records(many);
  ASSERT_TRUE(data.open(kDataFileName, "rb"));
  const ScheduleRead big = read_schedule(data);
  ASSERT_EQ(big.records.size(), 3000u);
  EXPECT_EQ(big.records[2999].next_index, 2999);

  File closed;
  const ScheduleRead failed = read_schedule(closed);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.reason, "KELPDAY.DAT: Bad file descriptor");
}

// Step by step and in a group commit alike (the group asks the data file
// whether it takes writes before it commits anything).
TEST_F(DiskRun, ARecordThatCannotBeWrittenBackEndsTheRunAfterItsCopies) {
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "group commit" : "step by step");
    write_records({rotation("WELCOME", "WELCOME", 3, 0), rotation("NEXT", "NEXT", 3, 0)});
    prepare_alternatives("WELCOME", 1);
    prepare_alternatives("NEXT", 1);
    File data;
    ASSERT_TRUE(data.open(kDataFileName, "rb"));  // writes fail
    const ScheduleRead read = read_schedule(data);
    DataFileRecords store(data);
    const RunPlan plan = plan_run(settings_, read.records, kChristmas);
    DiskFiles files;
    GroupDiskFiles group;
    const RunOutcome out =
        grouped ? execute_plan_grouped(plan, group, store) : execute_plan(plan, files, store);
    EXPECT_TRUE(out.stopped);
    ASSERT_EQ(out.records.size(), 1u);
    EXPECT_EQ(out.records[0].reason, "KELPDAY.DAT: Bad file descriptor");
    EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELCOME.B0");
    EXPECT_FALSE(dir_.exists("DISP/NEXT.CLR"));
    std::filesystem::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
  }
}

// Records written back together fail where the data file stops taking
// them: those before are written, that one fails and ends the run, as
// record by record. The data file may not grow past one and a half
// records, so that the write of the second fails part way.
TEST_F(DiskRun, RecordsWrittenBackTogetherFailWhereTheWriteStops) {
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "group commit" : "step by step");
    write_records(
        {rotation("ONE", "ONE", 3, 0), rotation("TWO", "TWO", 3, 0), rotation("SIX", "SIX", 3, 0)});
    for (const char* name : {"ONE", "TWO", "SIX"}) prepare_alternatives(name, 1);
    File data;
    ASSERT_TRUE(data.open(kDataFileName, "rb+"));
    const ScheduleRead read = read_schedule(data);
    DataFileRecords store(data);
    const RunPlan plan = plan_run(settings_, read.records, kChristmas);
    DiskFiles files;
    GroupDiskFiles group;
    RunOutcome out;
    {
      const ScopedFileSizeLimit limit(kRecordSize + kRecordSize / 2);
      out = grouped ? execute_plan_grouped(plan, group, store) : execute_plan(plan, files, store);
    }
    ASSERT_TRUE(data.close());
    EXPECT_TRUE(out.stopped);
    // The group staged the third record's files too: they are in place,
    // the record not written back.
    ASSERT_EQ(out.records.size(), grouped ? 3u : 2u);
    EXPECT_FALSE(out.records[0].failed);
    EXPECT_EQ(out.records[1].reason, "KELPDAY.DAT: File too large");
    EXPECT_EQ(stored()[0].next_index, 1);
    EXPECT_EQ(dir_.read("DISP/TWO.BBS"), "TWO.B0");
    std::filesystem::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
  }
  // Without a limit all three are written, in one write.
  write_records(
      {rotation("ONE", "ONE", 3, 0), rotation("TWO", "TWO", 3, 0), rotation("SIX", "SIX", 3, 0)});
  File data;
  ASSERT_TRUE(data.open(kDataFileName, "rb+"));
  const ScheduleRead read = read_schedule(data);
  DataFileRecords store(data);
  std::string reason;
  std::vector<ScheduleRecord> changed = read.records;
  for (ScheduleRecord& r : changed) r.next_index = 2;
  EXPECT_EQ(store.write_consecutive(0, {&changed[0], &changed[1], &changed[2]}, reason), 3u);
  ASSERT_TRUE(data.close());
  for (const ScheduleRecord& r : stored()) EXPECT_EQ(r.next_index, 2);
}

}  // namespace
}  // namespace kelpday::testing
