// Runs of one day after another on a model of the files (simulated_files.h)
// and records kept in memory: each day's records are planned as the day
// before left them, carried out on the model, and rotated records written
// back into memory, as daily runs would find and leave them (the plan and
// outcome of each are those of plan_run, carried out with the rules of
// executor.h).
//
// For many days at once: a record's plan for an alternative (the dated
// kinds have one), the model's numbers of its files and its outcome are
// made once and kept; a day looks at the rotations and at that day's dated
// records only, carries out each due record's steps on the model in brief
// (SimulatedFiles::Effect), and tells its plan and outcome anew only where
// they differ from the last day it was carried out. Days that repeat
// themselves allocate nothing and touch little memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/day_stamp.h"
#include "engine/planner.h"
#include "engine/simulated_files.h"
#include "steps/executor.h"

namespace kelpday {

// A due record of a day as model_days carried it out: its plan (the record
// as the day found it, its write-back if any) and its outcome, as the plan
// carried out step by step gives them. Both are valid during the call only.
using RecordDone = std::function<void(const CivilDate& date, const RecordPlan& plan,
                                      const RecordOutcome& outcome)>;

// The same, with what lets a caller keep what it made of a plan from one
// day to the next, and the plan and outcome made up to date only when asked
// for (each costs a look at memory a day need not touch).
class DayRecord {
 public:
  DayRecord(const CivilDate& date, std::uint64_t index, const ScheduleRecord& found,
            std::size_t plan_number, std::size_t plans, bool same_outcome, RecordPlan& plan,
            RecordOutcome& outcome, const ScheduleRecord* stamped, bool written, std::size_t ahead)
      : date(date),
        index(index),
        found(found),
        plan_number(plan_number),
        plans(plans),
        same_outcome(same_outcome),
        ahead(ahead),
        plan_(plan),
        outcome_(outcome),
        stamped_(stamped),
        written_(written) {}

  const CivilDate& date;
  const std::uint64_t index;    // the record's position
  const ScheduleRecord& found;  // the record as the day found it (plan().record)
  // The number of the plan: one for each record and alternative, the same
  // plan (record, action, alternative, operations) every day it is due.
  const std::size_t plan_number;
  const std::size_t plans;  // every plan number is below it
  // The outcome's steps, their results and reasons, and its failure are
  // those of the last day this plan was carried out (the record written
  // back may differ: its stamp).
  const bool same_outcome;
  // The number of the plan of a record the day comes to a few records on,
  // if it is due, so that a caller can ask for what it keeps of that plan
  // ahead of its use; `plans` when there is none.
  const std::size_t ahead;

  const RecordPlan& plan() const;
  const RecordOutcome& outcome() const;

 private:
  RecordPlan& plan_;
  RecordOutcome& outcome_;
  const ScheduleRecord* stamped_;  // an every N days rotation: its write-back
  bool written_;                   // the outcome ends in the write-back
};
using DayRecordDone = std::function<void(const DayRecord& done)>;

// The due records of the days one after another, each given when asked
// for, so that a caller goes through them in a loop of its own, without a
// call through a pointer for each.
//
//   DayRuns runs(settings, records, first, days, files);
//   while (const DayRecord* d = runs.next()) { ... }
class DayRuns {
 public:
  DayRuns(const RunSettings& settings, std::vector<ScheduleRecord>& records, const CivilDate& first,
          long days, SimulatedFiles& files);
  // Over a part of a schedule, as the model_days of that name.
  DayRuns(const RunSettings& settings, std::vector<ScheduleRecord>& records,
          std::span<const std::uint64_t> positions, StampForm schedule_form, const CivilDate& first,
          long days, SimulatedFiles& files);
  ~DayRuns();
  DayRuns(const DayRuns&) = delete;
  DayRuns& operator=(const DayRuns&) = delete;

  // The next due record carried out, valid until the next call; nullptr
  // after the last day.
  const DayRecord* next();

 private:
  struct Run;
  std::unique_ptr<Run> run_;
};

void model_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                const CivilDate& first, long days, SimulatedFiles& files, const RecordDone& done);
void model_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                const CivilDate& first, long days, SimulatedFiles& files,
                const DayRecordDone& done);
// The same over a part of a schedule: records[k] is the record at
// positions[k] of the data file, and `schedule_form` the whole schedule's
// stamp form (schedule_stamp_form), so each record is planned, stamped and
// told as in a run of the whole.
void model_days(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                std::span<const std::uint64_t> positions, StampForm schedule_form,
                const CivilDate& first, long days, SimulatedFiles& files,
                const DayRecordDone& done);

}  // namespace kelpday
