// How the run and the dry run tell what they do: for a run the steps when
// verbose, and every record that fails on standard error, with its number,
// display name, file and reason; the lines of a record and a step, which the
// dry run also uses.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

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
  RunReport(std::ostream& out, std::ostream& err, bool verbose)
      : out_(out), err_(err), verbose_(verbose) {}

  // Put before every line from now on ("2027-12-24: " for a day that a
  // catch-up makes up); empty for today's run.
  void set_day(std::string prefix) { day_ = std::move(prefix); }

  void record(const RecordPlan& plan) override;
  void step(const RecordPlan& plan, const Step& s) override;
  void finished(const RecordPlan& plan, const RecordOutcome& outcome) override;
  // Tells a run that was carried out without this report watching.
  void replay(const RunPlan& plan, const RunOutcome& outcome);

  std::uint64_t failures() const { return failures_; }

 private:
  const std::string& label(const RecordPlan& plan);

  std::ostream& out_;
  std::ostream& err_;
  bool verbose_;
  std::string day_;
  std::string label_;  // "DAY: #N NAME" of the record begun, once made
  bool labelled_ = false;
  std::uint64_t failures_ = 0;
};

// "#3 NEWS": a record's number and display name, printable.
std::string record_label(const RecordPlan& plan);
// The line for a record that fails: its failing step, or the plan's problem.
std::string describe_failure(const RecordOutcome& outcome);

}  // namespace kelpday
