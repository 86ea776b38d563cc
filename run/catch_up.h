// Catch-up: the runs of the days that were missed since the last recorded
// run (run_state.h), carried out as daily runs would have, before today's.
//
// The missed days are the days after the last run up to yesterday, oldest
// first, at most kMaxCatchUpDays (the latest ones). They are first run one
// after the other on a model of the files (simulated_files.h); what the
// model ends with is then made true on the disk as one commit:
//   1. KELPDAY.RUN is marked: the days up to the last missed one are being
//      made up (the date on its first line stays the old one);
//   2. each display file that changed gets its last content, copied from
//      the file that held it at the start, all in one group commit
//      (group_disk_files.h); nothing is removed yet, so every file the
//      copies read is still there when they are made again;
//   3. the mark lists the records to write back, the files to rename and
//      those to remove;
//   4. the records are written back and the data file flushed, the files
//      renamed and those that went away removed, and the date becomes the
//      last missed day.
// A file that ends with the content of a file that goes away (as a move
// leaves it) is not copied in step 2 but renamed in step 4: before the
// mark of step 3 the file it is renamed from is needed where it is, since
// a run that finds the first mark makes the days again from it.
// The days' history lines wait on the disk (caught_up_lines.h): flushed
// before the mark of step 3, which is their commit point too, and copied
// into the history right after it.
// A stop asked is looked at between the days and in each group commit: the
// catch-up stops there as a crash would, its mark left for the next run.
// A run that finds a mark finishes the catch-up before anything else
// (finish_catch_up): before step 3 it makes up the same days again from the
// records as they are, which the copies already made do not change; after
// it, it does what the mark lists. So after a crash at any point, no missed
// day is made twice, none is left out, and no run puts back a display file
// older than the one the catch-up put in place. Files and records end byte
// for byte as daily runs would have left them, and a copy that a later day
// overwrites is never made.
//
// Today's run may be made with the days (TodayRun): it is then one more day
// of the model, its changes, records and history lines part of the net
// result, and step 4 records today's date with what the run leaves. The
// mark of step 1 stays that of the missed days alone; that of step 3 says
// the files are in place through today, so a run that finishes it has
// today's run made (its date is recorded) and does not make it again.
// Before that mark a run cut short has made nothing of today's.
//
// When the net result cannot be made at once (a file is both the content of
// another and overwritten itself, as when display and data directory are
// one) or the commit fails in a way the model did not foresee, the missed
// days are carried out on the disk one by one instead, each a group commit
// of its files (group_executor.h) whose records and date are then committed
// as in steps 3 and 4. Before each commit of a day's files the mark names
// the day and the steps the commit carries out, each with its witness
// (run_state.h); a run that finds the mark makes the day again without the
// steps whose witness stands, so that what is left reads the files as the
// day read them. Each date recorded keeps the mark of the days still to
// come, so that any run goes on with them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commit/run_state.h"
#include "common/left_records.h"
#include "engine/planner.h"
#include "engine/simulated_files.h"
#include "platform/file.h"
#include "steps/executor.h"

namespace kelpday {

constexpr long kMaxCatchUpDays = 366;

struct CatchUpSpan {
  CivilDate first;              // the first missed day carried out
  long days = 0;                // missed days carried out (today not counted)
  long left_out = 0;            // older missed days that are not carried out
  bool clock_set_back = false;  // the last run is after today: none carried out
};

// last_run nullopt: no recorded run, no missed days.
CatchUpSpan catch_up_span(const std::optional<CivilDate>& last_run, const CivilDate& today);

// A day of the catch-up as it was carried out (or, for a dry run, foreseen).
struct CaughtUpDay {
  RunPlan plan;
  RunOutcome outcome;
};

// What stopped a catch-up.
enum class CatchUpStop {
  none,
  data_file,  // a record could not be written back, or the data file flushed
  run_state,  // KELPDAY.RUN could not be written
  removal,    // a file that the missed days take away could not be removed
  move,       // a file that the missed days move could not be renamed
  signal,     // a signal asked to stop (stop_signals.h)
};

struct CatchUpResult {
  std::vector<CaughtUpDay> days;  // the days carried out, oldest first
  // Today's run, when it was made with the days (TodayRun): its steps as
  // committed. Not there: it is still to be made.
  std::optional<CaughtUpDay> today;
  bool on_model = false;  // made up on the model and applied at once
  // The catch-up stopped (see stop): the days after it are not carried
  // out, and the mark stays for the next run to finish.
  bool stopped = false;
  CatchUpStop stop = CatchUpStop::none;
  std::string reason;  // stopped: "NAME: reason"
  int signal = 0;      // stop signal: the signal's number
  // Not empty: the commit of the net result failed there ("NAME: reason"),
  // and the days were carried out one by one instead.
  std::string one_by_one;
  // Warnings of the group commit, each a whole sentence (a new file written
  // again for want of room, a file system whose one flush failed).
  std::vector<std::string> warnings;
  // Finishing a catch-up cut short: the records (by index) it did not write
  // back, since the schedule had changed since.
  std::vector<std::uint64_t> left_as_they_are;
  // The date KELPDAY.RUN now holds, when the catch-up changed it.
  std::optional<CivilDate> recorded;
};

// Sees the days of a catch-up one at a time, in place of
// CatchUpResult::days, so that they are not all kept: each day with its
// steps as they are once committed. When the net result is not committed
// after all, discard() drops the days seen, and the days carried out one
// by one follow.
class CatchUpObserver {
 public:
  virtual ~CatchUpObserver() = default;
  virtual void day(const RunPlan& plan, const RunOutcome& outcome) = 0;
  virtual void discard() = 0;
  // Today's run made with the days: seen once the last day is, before the
  // commit point of them all.
  virtual void today(const RunPlan& /*plan*/, const RunOutcome& /*outcome*/) {}
  // Around the commit point of the days seen since the last committed():
  // before it, what the observer keeps of them is to be made durable; once
  // it has passed, they stand (a crash from there on is finished from the
  // mark, which makes none of them again).
  virtual void before_commit() {}
  virtual void committed() {}
};

// Today's run to be made with the missed days, when the net result allows.
struct TodayRun {
  CivilDate date;
  // What the run leaves, recorded with today's date in KELPDAY.RUN, from
  // the records as today's run leaves them.
  std::function<LeftRecords(const std::vector<ScheduleRecord>&)> left;
};

// Carries out the missed days of the span on the disk, with the records
// read from the data file (records is updated to what the days leave), and
// records the last of them in KELPDAY.RUN. The days go to the observer
// when there is one, else into the result. today: today's run is made
// with them when the net result is committed at once (CatchUpResult::today
// says whether it was).
CatchUpResult catch_up_on_disk(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                               DurableRecords& data, const CatchUpSpan& span,
                               CatchUpObserver* observer = nullptr,
                               const TodayRun* today = nullptr);

// Finishes the catch-up that the run state marks as cut short (nothing when
// it marks none). Every run calls it under the schedule lock before its
// own work, with the records as read.
CatchUpResult finish_catch_up(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                              DurableRecords& data, const RunStateRead& state,
                              CatchUpObserver* observer = nullptr);

}  // namespace kelpday
