#include "engine/run_summary.h"

#include <gtest/gtest.h>

#include "common/record.h"
#include "tests/reference/step_executor.h"

namespace kelpday {
namespace {

// Files where every name holding "BAD" fails as the disk reports it.
class BadNamesFail : public FileActions {
 public:
  void carry_out(Step& step) override {
    const std::string& name =
        step.source.find("BAD") != std::string::npos ? step.source : step.target;
    if (name.find("BAD") == std::string::npos) {
      step.result = StepResult::done;
      return;
    }
    step.result = StepResult::failed;
    step.reason = name + ": Permission denied";
  }
};

// The action is copy for every record, even those that move or delete; the tests tell the records
// apart by their steps and problems.
RecordPlan due(std::uint64_t index, const char* name, std::vector<FileOp> ops,
               std::string problem = {}) {
  RecordPlan p;
  p.index = index;
  set_name_text(p.record.display_name, name);
  p.action = Action::copy;
  p.ops = std::move(ops);
  p.problem = std::move(problem);
  return p;
}

TEST(RunSummary, CountsTheRecordsCarriedOutAndNamesEachFailure) {
  RunPlan plan;
  plan.due = {
      due(0, "WELCOME ", {{StepKind::copy, "KDAT\\WELC.C0", "DISP\\WELCOME.CLR"}}),
      due(3, "NEWS",
          {{StepKind::copy, "KDAT\\NEWS.CLR", "DISP\\NEWS.CLR"},
           {StepKind::copy, "KDAT\\BAD.BBS", "DISP\\NEWS.BBS"}}),
      due(4, "OLD", {{StepKind::remove, "", "DISP\\BAD.CLR"}}),
      due(7, "A/B", {}, "display name 'A/B' cannot name a file: it holds a separator"),
      due(9, "LAST", {{StepKind::move, "KDAT\\LAST.BBS", "DISP\\LAST.BBS"}}),
  };
  std::vector<ScheduleRecord> records(10);
  MemoryRecords store(records);
  BadNamesFail files;
  const RunOutcome outcome = execute_plan(plan, files, store);
  const RunSummary s = summarize_run(plan, outcome);
  EXPECT_EQ(s.due, 5u);
  EXPECT_EQ(s.carried_out, 2u);
  const struct {
    std::uint64_t index;
    const char* name;
    const char* file;
    const char* reason;
  } want[] = {
      {3, "NEWS", "KDAT\\BAD.BBS", "Permission denied"},
      {4, "OLD", "DISP\\BAD.CLR", "Permission denied"},
      {7, "A/B", "", "display name 'A/B' cannot name a file: it holds a separator"},
  };
  ASSERT_EQ(s.failures.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.failures[i].index, want[i].index);
    EXPECT_EQ(s.failures[i].name, want[i].name);
    EXPECT_EQ(s.failures[i].file, want[i].file);
    EXPECT_EQ(s.failures[i].reason, want[i].reason);
  }
}

TEST(RunSummary, NothingDue) {
  const RunSummary s = summarize_run(RunPlan{}, RunOutcome{});
  EXPECT_EQ(s.due, 0u);
  EXPECT_EQ(s.carried_out, 0u);
  EXPECT_TRUE(s.failures.empty());
}

// The reason a stopped run ends with: the last record that failed, whatever
// failed before it.
TEST(RunSummary, StopReasonIsTheLastFailure) {
  const auto outcome_of = [](std::vector<std::pair<bool, std::string>> records) {
    RunOutcome o;
    for (auto& [failed, reason] : records) o.records.push_back(RecordOutcome{{}, failed, reason});
    return o;
  };
  struct Case {
    RunOutcome outcome;
    std::string reason;
  };
  const Case cases[] = {
      {RunOutcome{}, ""},
      {outcome_of({{false, ""}, {false, ""}}), ""},
      {outcome_of({{true, "A.BBS: No space left on device"}, {false, ""}}),
       "A.BBS: No space left on device"},
      {outcome_of({{true, "A.BBS: Permission denied"},
                   {false, ""},
                   {true, "KELPDAY.DAT: Input/output error"}}),
       "KELPDAY.DAT: Input/output error"},
  };
  for (const Case& c : cases) EXPECT_EQ(stop_reason(c.outcome), c.reason);
}

}  // namespace
}  // namespace kelpday
