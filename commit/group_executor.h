// The executor of a run plan on the disk, in group commits: every record's
// file steps are staged first (new display files written to temporary
// files, moves and deletes noted), then committed together (the temporary
// files flushed back to back, everything renamed or deleted in plan order,
// each directory flushed once), and only then are the rotated records
// written back, those that follow each other in the data file together.
//
// A staged step gets the result it has once committed, from a model of the
// files that follows the steps staged before it, so each record's outcome
// and write-back are those of the plan carried out step by step with the
// rules of executor.h. What the model cannot foresee is a failure of the
// commit itself (a flush or rename that the disk refuses): the steps staged
// before it are then carried out and their records written back, the record
// it belongs to fails there, and the rest of the plan goes on in groups of
// one step, each committed as soon as it is staged and each record written
// back as soon as its steps are in place.
//
// Two failures cannot be made to agree with a run step by step: a directory
// whose flush fails fails every record with a file in it (their files are
// in place, not known to be on the disk, and their records are not written
// back); a write-back that fails ends the run with the later records' files
// already in place, not written back. Before the first write-back is staged
// the store is asked whether it takes writes at all, so that a data file
// open for reading only ends the run at the first record written back.
//
// A step that the disk had no room for while much was staged is carried out
// again after a commit of what came before; the failure is kept in the
// outcome's warnings, since the run went on past it, as are the failures
// that a commit made good itself (a flush of a whole file system that
// failed while each file's own flush succeeded).
//
// A stop asked (stop_signals.h) is looked at before each step is staged
// and before each commit: what is staged then is abandoned (its temporary
// files removed), nothing more is committed, the records whose files are
// in place are written back, and the outcome says which signal stopped the
// run. A commit under way is finished first. A record with some of its
// steps in place is a failure, not written back.
//
// Observers see the records, their steps and their outcomes after the
// commit, in plan order.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commit/run_state.h"
#include "common/change_journal.h"
#include "platform/stop_signals.h"
#include "steps/executor.h"

namespace kelpday {

// File steps staged for a group commit.
class StagedFileActions : public FileActions {
 public:
  // carry_out (FileActions) stages a step: it gets the result it will have
  // once committed, and the display files stay as they are until commit().

  // After carry_out: the step was not staged for want of room (open files,
  // a full disk) that a commit of what is staged gives back; it is to be
  // carried out again after commit(). Never when nothing is staged.
  virtual bool wants_commit() const = 0;
  // Then, when a call failed for want of room: "NAME: reason" (a full disk);
  // empty when the limit of open files was reached.
  virtual const std::string& room_failure() const = 0;

  struct Commit {
    // The first step that could not be committed, counted from 0 among the
    // steps staged since the last commit: the steps before it are carried
    // out, it and those after it are not (their temporary files removed).
    std::optional<std::size_t> failed_at;
    std::string reason;  // "NAME: reason"
    // The failed step may still be carried out, staged again (a rename that
    // the disk refused across file systems, which a copy does instead).
    bool again = false;
    // Steps carried out whose directory could not be flushed, with why.
    std::vector<std::pair<std::size_t, std::string>> unflushed;
    // Failures the commit made good itself, as sentences for a warning.
    std::vector<std::string> warnings;
  };
  // Carries out the staged steps in the order they were staged.
  virtual Commit commit() = 0;
  // How a writer after a crash tells whether the step staged n-th since the
  // last commit (counted from 0) was carried out: asked before commit().
  virtual ChangeWitness witness(std::size_t /*n*/) const {
    return {ChangeWitness::Kind::unknown, 0, 0, {}};
  }
  // Drops the steps staged since the last commit, as if they had never
  // been staged: their temporary files are removed, nothing is changed.
  virtual void abandon() = 0;
};

// A step staged for a commit that is about to be made.
struct StagedChange {
  std::size_t record = 0;      // in plan.due
  std::size_t op = 0;          // the step's place among the record's file steps
  const Step* step = nullptr;  // with the result it will have once committed
  ChangeWitness witness;
};

// Told before each commit of the staged steps, so that their history can be
// made durable before any of them is carried out (change_journal.h).
class CommitWatcher {
 public:
  virtual ~CommitWatcher() = default;
  // false, with reason ("NAME: reason"), refuses the commit: nothing staged
  // is carried out (as at a stop asked), and the run ends there with the
  // records whose files are in place written back.
  virtual bool before_commit(const std::vector<StagedChange>& changes, std::string& reason) = 0;
};

// Steps that an earlier run cut short has already carried out, by their
// place (run_state.h): told done and not carried out again.
using StepsInPlace = std::set<StepPlace>;

// Whether a stop was asked: the signal's number, or 0.
using StopCheck = std::function<int()>;

RunOutcome execute_plan_grouped(const RunPlan& plan, StagedFileActions& files, RecordStore& store,
                                RunObserver* observer = nullptr, CommitWatcher* watcher = nullptr,
                                const StopCheck& stop = stop_requested,
                                const StepsInPlace* in_place = nullptr);

}  // namespace kelpday
