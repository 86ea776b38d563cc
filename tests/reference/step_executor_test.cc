// The executor on a model of the files: what a run does with the plan's
// records and their steps, without a file system.
#include "tests/reference/step_executor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/planner.h"
#include "engine/simulated_files.h"
#include "steps/calendar.h"
#include "tests/reference/map_probe.h"

namespace kelpday {
namespace {

using testing::MapProbe;

ScheduleRecord rotation(const char* name, std::uint16_t next_index) {
  ScheduleRecord r;
  set_name_text(r.display_name, name);
  set_name_text(r.source_name, name);
  r.kind = 1;
  r.file_count = 3;
  r.next_index = next_index;
  return r;
}

ScheduleRecord dated(std::uint16_t kind, const char* name) {
  ScheduleRecord r;
  set_name_text(r.display_name, name);
  set_name_text(r.source_name, name);
  r.kind = kind;
  r.last_run_or_month = 12;
  r.day = 25;
  return r;
}

// Every step of a run as "kind result target".
struct Log : RunObserver {
  std::vector<std::string> lines;
  void record(const RecordPlan& p) override { lines.push_back("#" + std::to_string(p.index)); }
  void step(const RecordPlan&, const Step& s) override {
    static const char* kKinds[] = {"copy", "move", "remove", "write"};
    static const char* kResults[] = {"planned", "done", "nothing", "failed"};
    lines.push_back(std::string(kKinds[static_cast<int>(s.kind)]) + " " +
                    kResults[static_cast<int>(s.result)] + " " + s.target);
  }
  void finished(const RecordPlan&, const RecordOutcome& o) override {
    lines.push_back(o.failed ? "failed: " + o.reason : "ok");
  }
};

class Executor : public ::testing::Test {
 protected:
  RunOutcome run(const std::vector<ScheduleRecord>& records) {
    records_ = records;
    SimulatedFiles files(probe_);
    MemoryRecords store(records_);
    const RunPlan plan = plan_run({"D\\", "K\\"}, records_, make_date(2027, 12, 25));
    return execute_plan(plan, files, store, &log_);
  }

  MapProbe probe_;
  Log log_;
  std::vector<ScheduleRecord> records_;
};

TEST_F(Executor, AFailingRecordBetweenTwoGoodOnesLeavesTheOthersDone) {
  probe_.add("K\\FIRST.C0");
  probe_.add("K\\FIRST.B0");
  probe_.add("K\\MID.B1");  // MID.C1 is missing
  probe_.add("K\\LAST.C0");
  probe_.add("K\\LAST.B0");
  const RunOutcome out = run({rotation("FIRST", 0), rotation("MID", 1), rotation("LAST", 0)});
  EXPECT_FALSE(out.stopped);
  EXPECT_EQ(out.failures, 1u);
  ASSERT_EQ(out.records.size(), 3u);
  EXPECT_EQ(out.records[1].reason, "K\\MID.C1: No such file or directory");
  EXPECT_EQ(log_.lines,
            (std::vector<std::string>{
                "#0", "copy planned D\\FIRST.CLR", "copy planned D\\FIRST.BBS",
                "write planned KELPDAY.DAT", "ok", "#1", "copy failed D\\MID.CLR",
                "failed: K\\MID.C1: No such file or directory", "#2", "copy planned D\\LAST.CLR",
                "copy planned D\\LAST.BBS", "write planned KELPDAY.DAT", "ok"}));
  // The failed record is not written back; the others advance.
  EXPECT_EQ(records_[0].next_index, 1);
  EXPECT_EQ(records_[1].next_index, 1);
  EXPECT_EQ(records_[2].next_index, 1);
}

TEST_F(Executor, TheFirstFailingStepEndsItsRecord) {
  probe_.add("K\\ROT.C0");  // .B0 missing: the .CLR is replaced, the record stays
  probe_.add("K\\MOVE.CLR");
  probe_.add("D\\MOVE.CLR", 5, true);  // read-only: the move fails, .BBS not tried
  probe_.add("K\\MOVE.BBS");
  probe_.add("D\\GONE.CLR", 5, true);  // read-only: cannot be deleted
  const RunOutcome out = run({rotation("ROT", 0), dated(2, "MOVE"), dated(4, "GONE")});
  EXPECT_EQ(out.failures, 3u);
  EXPECT_EQ(log_.lines,
            (std::vector<std::string>{
                "#0", "copy planned D\\ROT.CLR", "copy failed D\\ROT.BBS",
                "failed: K\\ROT.B0: No such file or directory", "#1", "move failed D\\MOVE.CLR",
                "failed: D\\MOVE.CLR: Permission denied", "#2", "remove failed D\\GONE.CLR",
                "failed: D\\GONE.CLR: Permission denied"}));
  EXPECT_EQ(records_[0].next_index, 0);
}

TEST_F(Executor, MissingFilesThatAreNothingToDo) {
  const RunOutcome out = run({dated(2, "MOVE"), dated(4, "GONE")});
  EXPECT_EQ(out.failures, 0u);
  EXPECT_EQ(log_.lines,
            (std::vector<std::string>{"#0", "move nothing D\\MOVE.CLR", "move nothing D\\MOVE.BBS",
                                      "ok", "#1", "remove nothing D\\GONE.CLR",
                                      "remove nothing D\\GONE.BBS", "ok"}));
}

TEST_F(Executor, AProblemOfThePlanIsAFailureWithoutASingleStep) {
  probe_.add("K\\GOOD.C0");
  probe_.add("K\\GOOD.B0");
  const RunOutcome out = run({rotation("BAD.", 0), rotation("GOOD", 0)});
  EXPECT_EQ(out.failures, 1u);
  EXPECT_TRUE(out.records[0].steps.empty());
  EXPECT_EQ(out.records[0].reason, "display name 'BAD.' cannot name a file: the name holds a dot");
  EXPECT_EQ(records_[1].next_index, 1);
}

TEST_F(Executor, AWriteBackThatFailsEndsTheRun) {
  struct Refusing : RecordStore {
    bool write(std::uint64_t, const ScheduleRecord&, std::string& reason) override {
      reason = "KELPDAY.DAT: Input/output error";
      return false;
    }
  } refusing;
  probe_.add("K\\A.C0");
  probe_.add("K\\A.B0");
  SimulatedFiles files(probe_);
  const std::vector<ScheduleRecord> records = {rotation("A", 0), rotation("B", 0)};
  const RunPlan plan = plan_run({"D\\", "K\\"}, records, make_date(2027, 12, 25));
  const RunOutcome out = execute_plan(plan, files, refusing);
  EXPECT_TRUE(out.stopped);
  ASSERT_EQ(out.records.size(), 1u);
  EXPECT_EQ(out.records[0].reason, "KELPDAY.DAT: Input/output error");
  EXPECT_EQ(out.records[0].steps.back().result, StepResult::failed);
}

TEST_F(Executor, TheModelFollowsEarlierStepsOfTheRun) {
  // A move takes the prepared file away: a later copy of it fails, a later
  // delete of the display file finds it, a second move finds nothing.
  probe_.add("K\\X.CLR", 7);
  ScheduleRecord copy = dated(3, "Y");
  set_name_text(copy.source_name, "X");
  copy.bbs_only = 1;
  ScheduleRecord move = dated(2, "X");
  move.bbs_only = 0;
  ScheduleRecord again = move;
  ScheduleRecord remove = dated(4, "X");
  records_ = {move, again, copy, remove};
  probe_.add("K\\X.BBS", 3);
  const RunOutcome out = run(records_);
  EXPECT_EQ(log_.lines, (std::vector<std::string>{
                            "#0", "move planned D\\X.CLR", "move planned D\\X.BBS", "ok", "#1",
                            "move nothing D\\X.CLR", "move nothing D\\X.BBS", "ok", "#2",
                            "copy failed D\\Y.BBS", "failed: K\\X.BBS: No such file or directory",
                            "#3", "remove planned D\\X.CLR", "remove planned D\\X.BBS", "ok"}));
}

}  // namespace
}  // namespace kelpday
