// How the run and the dry run tell what they do: a line for every record
// and step of a dry run; for a run the steps when verbose, and every failure
// on standard error.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "engine/actions.h"

namespace kelpday {

// "rotate every 7 days, last on day 100, alternative 1 next", ...
std::string describe_record(const ScheduleRecord& r);
// One line for a step: the imperative for a dry run, the past for a run.
std::string describe_step(const Step& s);

class RunReport : public RunObserver {
 public:
  RunReport(std::ostream& out, std::ostream& err, bool dry, bool verbose)
      : out_(out), err_(err), dry_(dry), verbose_(verbose) {}

  void record(std::uint64_t index, const ScheduleRecord& r, bool due) override;
  void step(const Step& s) override;

  std::uint64_t records() const { return records_; }
  std::uint64_t due() const { return due_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool dry_;
  bool verbose_;
  std::string label_;
  std::uint64_t records_ = 0;
  std::uint64_t due_ = 0;
};

}  // namespace kelpday
