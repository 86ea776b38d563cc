// The progress line: only on a terminal, only after two seconds, rewritten
// in place as files are staged and committed, taken away at the end.
#include "cli/run_progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kelpday {
namespace {

// Stages every step, and counts the commits.
class Staging : public StagedFileActions {
 public:
  void carry_out(Step& step) override { step.result = StepResult::done; }
  bool wants_commit() const override { return false; }
  const std::string& room_failure() const override { return none_; }
  Commit commit() override {
    ++commits;
    return {};
  }
  void abandon() override {}
  int commits = 0;

 private:
  std::string none_;
};

TEST(RunProgress, ShowsOnATerminalAfterTwoSecondsAndTakesItselfAway) {
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "a terminal" : "a log or a pipe");
    Staging inner;
    std::ostringstream err;
    double now = 100;
    {
      RunProgress files(inner, err, terminal, 5, [&now] { return now; });
      files.planned(3);
      Step step;
      files.carry_out(step);
      EXPECT_EQ(err.str(), "");  // the first two seconds are quiet
      now += 2.5;
      files.carry_out(step);
      files.carry_out(step);  // within a quarter of a second: not rewritten
      now += 0.1;
      files.commit();  // shown at once
      EXPECT_EQ(inner.commits, 1);
    }
    const std::string shown =
        "\rkelpday: 3 of 5 records planned, 0 files committed"
        "\rkelpday: 3 of 5 records planned, 3 files committed";
    EXPECT_EQ(err.str(), terminal ? shown + "\r" + std::string(50, ' ') + "\r" : "");
  }
}

// The run's own lines come after the progress line is taken away.
TEST(RunProgress, TheLineIsTakenAwayBeforeTheRecordsAreTold) {
  struct Telling : RunObserver {
    explicit Telling(std::ostream& o) : out(o) {}
    void record(const RecordPlan&) override { out << "[record]"; }
    void step(const RecordPlan&, const Step&) override { out << "[step]"; }
    void finished(const RecordPlan&, const RecordOutcome&) override { out << "[finished]"; }
    std::ostream& out;
  };
  Staging inner;
  std::ostringstream err;
  double now = 0;
  RunProgress files(inner, err, true, 1, [&now] { return now; });
  files.planned(1);
  Telling report(err);
  now = 3;
  Step step;
  files.carry_out(step);
  RunObserver* observer = files.before(&report);
  const RecordPlan plan;
  observer->record(plan);
  observer->step(plan, step);
  observer->finished(plan, RecordOutcome{});
  EXPECT_EQ(err.str(), "\rkelpday: 1 of 1 records planned, 0 files committed\r" +
                           std::string(50, ' ') + "\r[record][step][finished]");
}

}  // namespace
}  // namespace kelpday
