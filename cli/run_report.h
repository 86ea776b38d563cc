// How the run and the dry run tell what they do: for a run the steps when
// verbose, and every record that fails, with its number, display name, file
// and reason, into the run's failure digest (failure_digest.h); the lines of
// a record and a step, which the dry run also uses.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "cli/failure_digest.h"
#include "steps/executor.h"

namespace kelpday {

// "rotate every 7 days, last on day 13866, alternative 1 next", "rotate
// every 7 days, last never, ..." for a record never rotated; a
// stamp of the DOS form with the date it stands for on `today`: "last on
// day 389 (DOS stamp of 2026-12-20)".
std::string describe_record(const ScheduleRecord& r, const CivilDate& today);
// One line for a step: the imperative for a dry run, the past for a run.
std::string describe_step(const Step& s);

class RunReport : public RunObserver {
 public:
  // Failing records go to `failures`, held there when `held` (the days of a
  // catch-up, until they stand).
  RunReport(std::ostream& out, FailureDigest& failures, bool verbose, bool held = false)
      : out_(out), failures_(failures), verbose_(verbose), held_(held) {}

  // The day the records are run for (YYYY-MM-DD); `missed`: a day that a
  // catch-up makes up, whose steps carry it ("2027-12-24: #3 NEWS: ...").
  void set_day(std::string day, bool missed) {
    day_ = std::move(day);
    prefix_ = missed ? day_ + ": " : std::string();
  }

  void record(const RecordPlan& plan) override;
  void step(const RecordPlan& plan, const Step& s) override;
  void finished(const RecordPlan& plan, const RecordOutcome& outcome) override;
  // Tells a run that was carried out without this report watching.
  void replay(const RunPlan& plan, const RunOutcome& outcome);

 private:
  const std::string& label(const RecordPlan& plan);

  std::ostream& out_;
  FailureDigest& failures_;
  bool verbose_;
  bool held_;
  std::string day_;
  std::string prefix_;
  std::string label_;  // "#N NAME" of the record begun, once made
  bool labelled_ = false;
};

// "#3 NEWS": a record's number and display name, printable.
std::string record_label(const RecordPlan& plan);
// The line for a record that fails: its failing step, or the plan's problem.
std::string describe_failure(const RecordOutcome& outcome);

}  // namespace kelpday
