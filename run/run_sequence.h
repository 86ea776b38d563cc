// The schedule run from its first lock to the date it records: the one
// sequence behind `kelpday --run` and the manager's File > Rotate.
//
//   1. the schedule lock (KELPDAY.LCK), waiting up to the request's wait;
//   2. under it, the front end's settings (it reads KELPDAY.CFG, or has it);
//      a configuration whose directory is the host's root is refused before
//      any file is touched; the display and data directories are opened,
//      once (held_directory.h): every file of the run is named from them
//      from then on, and one that cannot be opened stops the run before any
//      file is touched;
//   3. the locks of the directories the run changes (other schedules, BBS
//      nodes, may share them), then the temporary files of killed runs
//      removed;
//   4. the data file (the front end opens it, or has it open) read whole,
//      and the run state (KELPDAY.RUN);
//   5. a catch-up that a crash cut short finished (catch_up.h), then, when
//      asked, the days missed since the last recorded run made up;
//   6. today's run planned and committed in parts of a bounded number of
//      records (group_executor.h), each part's changes in the history;
//   7. the records flushed to the disk, and today recorded as the date of
//      the last run.
// When the missed days are made up on the model and no record is left out
// of them, today's run is made with them in their one commit (steps 6 and
// 7 are theirs; the front end is told today's run as one part once it
// stands); a catch-up cut short that had made it is finished in step 5,
// and today's run is not made again.
// A stop asked by a signal (stop_signals.h) ends the run at the end of the
// group commit under way: the history has the lines of what was committed
// and the totals, marked stopped; the records are flushed; today is not
// recorded, and a catch-up cut short keeps its mark.
//
// What the front end shows comes through a RunFrontEnd: warnings as whole
// sentences, the days a catch-up made, today's records as they are carried
// out. A record that fails is told and the run goes on; what ends the run
// early (a lock that cannot be had, the data file or run state failing) is
// returned in the RunEnd, with the OS's reason, for the front end to tell.
// The history is written here: today's lines under the request's program
// name, the catch-up's under "catch-up".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "commit/group_executor.h"
#include "engine/planner.h"
#include "platform/directory_lock.h"
#include "platform/file.h"
#include "platform/schedule_lock.h"
#include "run/catch_up.h"
#include "run/root_directory.h"

namespace kelpday {

// The records planned and committed at once: the run's memory stays that of
// this many records however long the schedule is, and each part costs one
// flush of each file system and directory more.
constexpr std::size_t kRecordsAtOnce = 2048;
// The files a run must be able to open besides those it holds: a prepared
// file and the temporary file beside its display file.
constexpr std::size_t kDescriptorsNeeded = 2;

struct RunRequest {
  CivilDate today;
  bool catch_up = false;              // make up the days missed since the last run
  std::chrono::milliseconds wait{0};  // for the schedule lock and the directory locks
  std::string program = "run";        // the history's program of today's lines
  bool close_data_file = false;       // close the data file once its records are flushed
  std::size_t records_at_once = kRecordsAtOnce;
};

// Why a run ended before its end.
enum class RunStop {
  none,
  schedule_busy,        // another program holds the schedule lock
  schedule_lock,        // the lock file cannot be used
  settings,             // the front end could not give its settings (and told why)
  root_directory,       // a configured directory is the host's root
  directory_unusable,   // a configured directory cannot be opened: `root`, `reason`
  directories_busy,     // another schedule's writer holds a directory
  directories_lock,     // a directory cannot be locked
  no_data_file,         // the front end could not open the data file (and told why)
  data_file,            // the data file or the run state failed: `what`, `reason`
  records_not_written,  // a rotated record could not be written back
  no_descriptors,       // too few files can be opened for the run: `reason`
  signal,               // a signal asked to stop (`signal`): what was committed stands
};

struct RunEnd {
  RunStop stop = RunStop::none;
  std::string what;  // data_file: "cannot read the schedule", ...
  // data_file, records_not_written: "NAME: reason"; directory_unusable:
  // the OS's reason alone.
  std::string reason;
  // root_directory, directory_unusable: the field and its path.
  RootDirectory root;
  int signal = 0;  // signal: the signal's number
  // Records that failed, of the days made up and of today.
  std::uint64_t failures = 0;
  bool ran_today = false;    // today's plan was carried out (a data file was there)
  std::string not_recorded;  // why KELPDAY.RUN could not take today's date
};

// The data file a run works on: open for update, or none (a schedule that
// has no KELPDAY.DAT yet has no records).
struct RunDataFile {
  File* file = nullptr;
  bool failed = false;  // it could not be opened; the front end has told why
};

class RunFrontEnd {
 public:
  virtual ~RunFrontEnd() = default;

  // Under the schedule lock: the directories and files of the run (the
  // front end reads the configuration here). nullopt: the front end has
  // told why it cannot go on.
  virtual std::optional<RunSettings> settings() = 0;
  // The lock that could not be had (stops schedule_busy, schedule_lock),
  // and the same for the directories, for the front end to word.
  virtual void refused(const ScheduleLock& /*lock*/) {}
  virtual void refused(const DirectoryLocks& /*locks*/) {}
  // Every lock held: the run begins to change files.
  virtual void started() {}
  // The data file, once the directories are locked.
  virtual RunDataFile data_file() = 0;

  // A warning, as one sentence ("KELPDAY.RUN: not a date...; only today's
  // run is made").
  virtual void warning(const std::string& /*sentence*/) {}
  // A catch-up of `span` begins (days > 0).
  virtual void catching_up(const CatchUpSpan& /*span*/) {}
  // A day that a catch-up made up, with its steps once committed. Days are
  // told as they come, and stand once caught_up_told() follows; after
  // caught_up_discarded() the days told since the last caught_up_told() were
  // not made after all (the days made one by one follow).
  virtual void caught_up_day(const RunPlan& /*plan*/, const RunOutcome& /*outcome*/) {}
  virtual void caught_up_discarded() {}
  virtual void caught_up_told() {}

  // Today's run: the file actions to commit through (a front end may put a
  // watcher in front of `disk`; it lives as long as the run sequence's call)
  // and the observer of its records.
  virtual StagedFileActions& files(StagedFileActions& disk, std::size_t /*records*/) {
    return disk;
  }
  virtual RunObserver* records() { return nullptr; }
  // A part of today's run: `count` records are planned, then the part is
  // carried out.
  virtual void planned(std::size_t /*count*/) {}
  virtual void part_done(const RunPlan& /*part*/, const RunOutcome& /*outcome*/) {}

  // The history could not take its lines ("cannot write the history: ...").
  virtual void history_warning(const std::string& /*message*/) {}
};

RunEnd run_schedule(const RunRequest& request, RunFrontEnd& front_end);

// The warnings of a catch-up on `today` over `span`, from the run state as
// read: a state that cannot be used, a catch-up still marked as cut short,
// a clock set back, missed days too old to make up.
std::vector<std::string> catch_up_warnings(const RunStateRead& state, const CatchUpSpan& span,
                                           const CivilDate& today);

}  // namespace kelpday
