// What carrying out a run plan makes and goes through: the steps of each
// record with their results, the outcome of a run, and the seams it is
// carried out through (FileActions for the files, RecordStore for the data
// file, RunObserver for whoever tells it).
//
// A record's file operations run in order; the first one that fails ends
// that record: its later operations and its write-back are not done (what it
// did before stays done). A record whose plan has a problem is a failure
// without any operation. The run then goes on with the next record. A record
// that cannot be written back ends the run: the data file itself has failed.
// The group commit (group_executor.h) carries plans out on the disk; the
// model runs (day_runs.h) on a model of the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "steps/plan.h"

namespace kelpday {

enum class StepResult {
  planned,        // on a model: the step would be carried out
  done,           // carried out
  nothing_to_do,  // move: the prepared file is missing; remove: already gone
  failed,         // not carried out; reason says why
};

struct Step {
  StepKind kind = StepKind::copy;
  StepResult result = StepResult::planned;
  std::string source;       // copy, move: the prepared file
  std::string target;       // the display file; the data file for write_record
  std::uint64_t index = 0;  // write_record: where the record goes
  ScheduleRecord record;    // write_record: the record written
  std::uint64_t bytes = 0;  // copy: the bytes copied (planned: the source's size)
  std::string reason;       // failed: "NAME: reason"
};

struct RecordOutcome {
  std::vector<Step> steps;
  bool failed = false;
  std::string reason;  // the first failure: the plan's problem or a step's reason
};

struct RunOutcome {
  std::vector<RecordOutcome> records;  // one per record carried out, as plan.due
  std::size_t failures = 0;            // records that failed
  bool stopped = false;                // the run ended before the plan's end
  // The signal that asked the run to stop (stopped is then true), or 0.
  int stopped_by_signal = 0;
  // Failures that the run made good by trying again ("NAME: reason" and
  // what was done about it).
  std::vector<std::string> warnings;
};

// Carries out copy, move and remove steps: sets result, and bytes or reason.
class FileActions {
 public:
  virtual ~FileActions() = default;
  virtual void carry_out(Step& step) = 0;
};

// Writes a rotated record back at its index. false: failed, with reason
// ("NAME: reason").
class RecordStore {
 public:
  virtual ~RecordStore() = default;
  virtual bool write(std::uint64_t index, const ScheduleRecord& record, std::string& reason) = 0;
  // Writes records at consecutive indices from `first` on, in order, and
  // returns how many were written before one failed (all of them: none
  // failed), with the failure's reason. As write() for each in turn unless
  // a store does them together.
  virtual std::size_t write_consecutive(std::uint64_t first,
                                        const std::vector<const ScheduleRecord*>& records,
                                        std::string& reason);
  // The result a write reports: done on the disk, planned on a model.
  virtual StepResult written() const { return StepResult::done; }
  // false, with the reason a write gives, when the store takes no write at
  // all (a data file open for reading only, or whose writes fail); asked
  // before anything of a run is committed, without changing a record.
  virtual bool can_write(std::string& /*reason*/) { return true; }
};

// A store whose writes are made durable together: records written in place,
// then flushed (the data file as a catch-up commits to it).
class DurableRecords : public RecordStore {
 public:
  // false, with the reason ("NAME: reason"), when the writes may not be on
  // the disk.
  virtual bool flush(std::string& reason) = 0;
};

// Records kept in memory: a write replaces the record in the vector.
class MemoryRecords : public RecordStore {
 public:
  explicit MemoryRecords(std::vector<ScheduleRecord>& records) : records_(records) {}
  bool write(std::uint64_t index, const ScheduleRecord& record, std::string& reason) override;
  StepResult written() const override { return StepResult::planned; }

 private:
  std::vector<ScheduleRecord>& records_;
};

class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void record(const RecordPlan& /*plan*/) {}
  virtual void step(const RecordPlan& /*plan*/, const Step& /*step*/) {}
  // After the record's last step, with what became of it.
  virtual void finished(const RecordPlan& /*plan*/, const RecordOutcome& /*outcome*/) {}
};

// Tells an observer a record carried out: the record, each of its steps,
// what became of it.
void tell_record(RunObserver& observer, const RecordPlan& plan, const RecordOutcome& outcome);

// The step of a file operation, before it is carried out.
Step step_of(const FileOp& op);

// Makes a record a failure; the first reason is the one kept.
void fail_record(RecordOutcome& outcome, std::string reason);

}  // namespace kelpday
