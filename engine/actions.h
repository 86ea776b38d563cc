// The steps of a schedule run, and who carries them out.
//
// The rules of the run (schedule_run.h) decide which steps a due record
// needs and hand each one to a ScheduleActions: DiskActions carries the steps
// out, PlanActions only tells what they would do, so a dry run and a real run
// follow the same rules. Either reports every step to a RunObserver, which is
// how the command line prints a dry run or a verbose run.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "common/record.h"

namespace kelpday {

enum class StepKind {
  copy,          // source copied onto target
  move,          // source moved onto target
  remove,        // target deleted
  write_record,  // current_record written back at index
};

enum class StepResult {
  planned,        // a dry run: the step would be carried out
  done,           // carried out
  nothing_to_do,  // move: the prepared file is missing; remove: already gone
  failed,         // not carried out; reason says why
};

struct Step {
  StepKind kind = StepKind::copy;
  StepResult result = StepResult::planned;
  std::string source;       // copy, move: the prepared file
  std::string target;       // the display file, or the data file for write_record
  std::uint64_t index = 0;  // write_record: where the record goes
  ScheduleRecord record;    // write_record: the record written
  std::uint64_t bytes = 0;  // copy: the bytes copied (planned: the source's size)
  std::string reason;       // failed: "NAME: reason"
};

inline Step make_step(StepKind kind, std::string source, std::string target) {
  Step step;
  step.kind = kind;
  step.source = std::move(source);
  step.target = std::move(target);
  return step;
}

// The step of writing current_record back at index.
inline Step record_step(std::uint64_t index) {
  Step step = make_step(StepKind::write_record, {}, kDataFileName);
  step.index = index;
  step.record = current_record;
  return step;
}

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // A record has been read; due tells whether its operation is due (false
  // for the kinds that the run passes over). Its steps follow.
  virtual void record(std::uint64_t /*index*/, const ScheduleRecord& /*record*/, bool /*due*/) {}
  virtual void step(const Step& /*step*/) {}
};

class ScheduleActions {
 public:
  explicit ScheduleActions(RunObserver* observer = nullptr) : observer_(observer) {}
  virtual ~ScheduleActions() = default;
  ScheduleActions(const ScheduleActions&) = delete;
  ScheduleActions& operator=(const ScheduleActions&) = delete;

  // copy and write_record return false when the step failed and the run
  // must end (the program's code 2). A move or a delete that fails is not
  // an error of the run.
  virtual bool copy(const std::string& source, const std::string& target) = 0;
  virtual void move(const std::string& source, const std::string& target) = 0;
  virtual void remove(const std::string& target) = 0;
  virtual bool write_record(std::uint64_t index) = 0;

  RunObserver* observer() const { return observer_; }

 protected:
  void report(const Step& step) const {
    if (observer_ != nullptr) observer_->step(step);
  }
  // The reason of the last file failure, as "NAME: reason".
  static std::string failure_reason();

 private:
  RunObserver* observer_;
};

}  // namespace kelpday
