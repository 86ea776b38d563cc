// The progress of a long run on standard error, when that is a terminal: a
// line rewritten in place ("kelpday: 4096 of 20000 records planned, 8190
// files committed") from about two seconds into the run, taken away before
// the run's own lines and at its end. A log, a pipe or cron's mail never
// sees it.
//
// It stands between the run and its group commit, counting the steps staged
// and committed:
//
//   GroupDiskFiles disk;
//   RunProgress files(disk, std::cerr, stderr_is_terminal(), records.size());
//   files.planned(records.size());
//   execute_plan_grouped(plan, files, store, files.before(&report));
//   files.finish();
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>

#include "commit/group_executor.h"

namespace kelpday {

// Whether the process's standard error is a terminal.
bool stderr_is_terminal();

class RunProgress : public StagedFileActions {
 public:
  // Seconds on a steady clock.
  using Now = std::function<double()>;
  RunProgress(StagedFileActions& inner, std::ostream& err, bool terminal, std::size_t records,
              Now now = {});
  ~RunProgress() override { finish(); }
  RunProgress(const RunProgress&) = delete;
  RunProgress& operator=(const RunProgress&) = delete;

  void carry_out(Step& step) override;
  bool wants_commit() const override { return inner_.wants_commit(); }
  const std::string& room_failure() const override { return inner_.room_failure(); }
  Commit commit() override;
  ChangeWitness witness(std::size_t n) const override { return inner_.witness(n); }
  void abandon() override {
    inner_.abandon();
    staged_ = committed_;
  }

  // So many more of the records are planned.
  void planned(std::size_t count) {
    planned_ += count;
    show();
  }
  // Takes the line away, before the run's own messages follow.
  void finish();
  // An observer that takes the line away before it passes the run's
  // records on to `report`.
  RunObserver* before(RunObserver* report) {
    quiet_.report = report;
    return &quiet_;
  }

 private:
  void show();

  struct Quiet : RunObserver {
    explicit Quiet(RunProgress& p) : progress(p) {}
    void record(const RecordPlan& plan) override {
      progress.finish();
      if (report != nullptr) report->record(plan);
    }
    void step(const RecordPlan& plan, const Step& s) override {
      if (report != nullptr) report->step(plan, s);
    }
    void finished(const RecordPlan& plan, const RecordOutcome& outcome) override {
      if (report != nullptr) report->finished(plan, outcome);
    }
    RunProgress& progress;
    RunObserver* report = nullptr;
  };

  StagedFileActions& inner_;
  std::ostream& err_;
  bool terminal_;
  std::size_t records_;
  std::size_t planned_ = 0;
  Now now_;
  double start_ = 0;
  double shown_at_ = -1;
  std::size_t staged_ = 0;
  std::size_t committed_ = 0;
  std::size_t width_ = 0;  // of the line shown; 0: none
  Quiet quiet_{*this};
};

}  // namespace kelpday
