#include "run/run_sequence.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "commit/group_disk_files.h"
#include "commit/run_state.h"
#include "commit/schedule_file.h"
#include "common/change_journal.h"
#include "common/history_writer.h"
#include "common/left_records.h"
#include "engine/day_stamp.h"
#include "engine/run_summary.h"
#include "platform/descriptor_room.h"
#include "platform/held_directory.h"
#include "run/caught_up_lines.h"
#include "run/run_history.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// The days of a catch-up as they come, to the front end and into the
// history. The history's lines wait on the disk (caught_up_lines.h) until
// the days stand, since a commit that fails drops them and the days made one
// by one follow.
class CaughtUpDays : public CatchUpObserver {
 public:
  CaughtUpDays(RunFrontEnd& front_end, HistoryWarning warn, std::string program)
      : front_end_(front_end), lines_(std::move(warn)), program_(std::move(program)) {}
  void day(const RunPlan& plan, const RunOutcome& outcome) override {
    front_end_.caught_up_day(plan, outcome);
    lines_.add_day(plan, outcome);
    pending_failures_ += outcome.failures;
  }
  // Today's run, made with the days: its lines under the run's program.
  void today(const RunPlan& plan, const RunOutcome& outcome) override {
    lines_.add_day(plan, outcome, program_);
  }
  void discard() override {
    front_end_.caught_up_discarded();
    lines_.discard();
    pending_failures_ = 0;
  }
  void before_commit() override { lines_.make_durable(); }
  void committed() override { lines_.to_history(); }
  // The days since the last time stand.
  void told() {
    front_end_.caught_up_told();
    failures_ += pending_failures_;
    pending_failures_ = 0;
  }
  std::uint64_t failures() const { return failures_; }

 private:
  RunFrontEnd& front_end_;
  CaughtUpLines lines_;
  const std::string program_;
  std::uint64_t pending_failures_ = 0;
  std::uint64_t failures_ = 0;
};

// Today's part of a run into the journal before each of its commits.
class JournaledPart : public CommitWatcher {
 public:
  JournaledPart(ChangeJournal& journal, const RunPlan& part)
      : journal_(journal), part_(part), day_(iso_date(part.date)) {}
  // A journal that cannot be written is a warning (change_journal.h): the
  // commit goes on.
  bool before_commit(const std::vector<StagedChange>& changes, std::string&) override {
    std::vector<JournaledChange> lines;
    lines.reserve(changes.size());
    for (const StagedChange& c : changes) {
      lines.emplace_back(step_history_entry(part_.due[c.record], *c.step, day_), c.witness);
    }
    journal_.before_commit(lines);
    return true;
  }

 private:
  ChangeJournal& journal_;
  const RunPlan& part_;
  const std::string day_;
};

// The day this side last left the records: its left line's, else the date
// of the last run.
std::optional<CivilDate> last_left_on(const RunStateRead& state) {
  if (state.left) {
    if (const std::optional<CivilDate> day = parse_iso_date(state.left->date)) return day;
  }
  return state.date;
}

// The records a catch-up leaves out: those another program changed since
// this side left them, given kind 0 while the missed days are made up (so
// no day plans them and none is written back), then put back as they are.
class LeftOut {
 public:
  LeftOut(std::vector<ScheduleRecord>& records, const RunStateRead& state)
      : known_(state.left.has_value()) {
    if (!known_) return;
    for (std::uint64_t i = 0; i < records.size(); ++i) {
      if (records[i].kind == 0 || state.left->left_as(i, records[i])) continue;
      out_.emplace_back(i, records[i].kind);
      records[i].kind = 0;
    }
  }
  // No record is left out: today's run may be made with the days.
  bool none() const { return out_.empty(); }
  void put_back(std::vector<ScheduleRecord>& records) const {
    for (const auto& [index, kind] : out_) records[index].kind = kind;
  }
  // What the catch-up says of them, once.
  std::vector<std::string> warnings(const CivilDate& last_run) const {
    if (!known_) {
      return {std::string(kRunStateFileName) + " does not say what " + kDataFileName +
              " held after the run of " + iso_date(last_run) +
              ": the missed days of records another program changed since may be made again"};
    }
    if (out_.empty()) return {};
    const std::size_t n = out_.size();
    return {std::to_string(n) + (n == 1 ? " record was" : " records were") +
            " changed by another program since " + iso_date(last_run) + ": " +
            (n == 1 ? "its" : "their") + " missed days are not made up"};
  }

 private:
  bool known_;
  std::vector<std::pair<std::uint64_t, std::uint16_t>> out_;
};

// The records a part wrote back, into the run's copy of the schedule.
void written_back(const RunOutcome& outcome, std::vector<ScheduleRecord>& records) {
  for (const RecordOutcome& r : outcome.records) {
    for (const Step& step : r.steps) {
      if (step.kind == StepKind::write_record && step.result == StepResult::done &&
          step.index < records.size()) {
        records[step.index] = step.record;
      }
    }
  }
}

RunEnd stopped_at(RunStop stop) {
  RunEnd end;
  end.stop = stop;
  return end;
}

RunEnd data_file_failed(std::string what, std::string reason) {
  RunEnd end = stopped_at(RunStop::data_file);
  end.what = std::move(what);
  end.reason = std::move(reason);
  return end;
}

// Tells what a catch-up left to say; a stop ends the run.
std::optional<RunEnd> made_up(const CatchUpResult& result, CaughtUpDays& days,
                              RunFrontEnd& front_end) {
  days.told();
  for (const std::string& warning : result.warnings) front_end.warning(warning);
  for (const std::uint64_t index : result.left_as_they_are) {
    front_end.warning("record " + std::to_string(index) +
                      " changed since a catch-up was cut short: it is left as it is");
  }
  if (!result.one_by_one.empty()) {
    front_end.warning(result.one_by_one + "; the missed days were made one by one");
  }
  switch (result.stop) {
    case CatchUpStop::none:
      return std::nullopt;
    case CatchUpStop::data_file:
      return data_file_failed("cannot write the schedule", result.reason);
    case CatchUpStop::run_state:
      return data_file_failed("cannot record the run", result.reason);
    case CatchUpStop::removal:
      return data_file_failed("cannot remove a file of the missed days", result.reason);
    case CatchUpStop::move:
      return data_file_failed("cannot move a file of the missed days", result.reason);
    case CatchUpStop::signal: {
      RunEnd end = stopped_at(RunStop::signal);
      end.signal = result.signal;
      return end;
    }
  }
  return std::nullopt;
}

// Today's run made with the missed days, told to the front end as a run of
// one part: its records as they were carried out, then the part.
void told_today(const RunPlan& plan, const RunOutcome& outcome, std::size_t records,
                const RunSettings& settings, RunFrontEnd& front_end, RunEnd& end) {
  GroupDiskFiles disk(GroupOptions{.directories = settings.held});
  front_end.files(disk, records);
  front_end.planned(records);
  if (RunObserver* observer = front_end.records()) {
    for (std::size_t i = 0; i < plan.due.size() && i < outcome.records.size(); ++i) {
      tell_record(*observer, plan.due[i], outcome.records[i]);
    }
  }
  front_end.part_done(plan, outcome);
  end.failures += outcome.failures;
}

// Opens the display and data directories, once, into settings.held; a
// stop when one cannot be opened.
std::optional<RunEnd> hold_directories(RunSettings& settings) {
  auto held = std::make_shared<HeldDirectories>();
  const std::pair<const char*, const std::string*> configured[] = {
      {"Spitfire Display Path", &settings.display_path},
      {"KELPDAY Data Path", &settings.data_path}};
  for (const auto& [field, path] : configured) {
    if (IoResult<> opened = held->hold(*path); !opened) {
      RunEnd end = stopped_at(RunStop::directory_unusable);
      end.root = RootDirectory{field, *path};
      end.reason = opened.failure().reason();
      return end;
    }
  }
  settings.held = std::move(held);
  return std::nullopt;
}

}  // namespace

std::vector<std::string> catch_up_warnings(const RunStateRead& state, const CatchUpSpan& span,
                                           const CivilDate& today) {
  std::vector<std::string> warnings;
  if (!state.problem.empty()) warnings.push_back(state.problem + "; only today's run is made");
  if (state.pending) {
    warnings.push_back("a catch-up through " + iso_date(state.pending->through) +
                       " was cut short; a run finishes it before its own");
  }
  if (span.clock_set_back) {
    warnings.push_back("the last run ran as " + iso_date(*state.date) + ", after today (" +
                       iso_date(today) + "): is the clock right? Only today's run is made");
  }
  if (span.left_out > 0) {
    warnings.push_back(std::to_string(span.left_out) + " missed days before " +
                       iso_date(span.first) + " are not made up (at most " +
                       std::to_string(kMaxCatchUpDays) + ")");
  }
  return warnings;
}

RunEnd run_schedule(const RunRequest& request, RunFrontEnd& front_end) {
  ScheduleLock lock;
  if (const ScheduleLock::Status status = lock.acquire(request.wait);
      status != ScheduleLock::Status::held) {
    front_end.refused(lock);
    return stopped_at(status == ScheduleLock::Status::busy ? RunStop::schedule_busy
                                                           : RunStop::schedule_lock);
  }
  std::optional<RunSettings> configured = front_end.settings();
  if (!configured) return stopped_at(RunStop::settings);
  if (RootDirectory root = root_directory(*configured); root.field != nullptr) {
    RunEnd end = stopped_at(RunStop::root_directory);
    end.root = std::move(root);
    return end;
  }
  if (std::optional<RunEnd> unusable = hold_directories(*configured)) return *unusable;
  const RunSettings& settings = *configured;
  DirectoryLocks directories;
  if (const DirectoryLocks::Status status =
          directories.acquire(changed_directories(settings), request.wait, settings.held.get());
      status != DirectoryLocks::Status::held) {
    front_end.refused(directories);
    return stopped_at(status == DirectoryLocks::Status::busy ? RunStop::directories_busy
                                                             : RunStop::directories_lock);
  }
  front_end.started();
  const HistoryWarning warn = [&front_end](const std::string& m) { front_end.history_warning(m); };
  // The history of a writer cut short first, while its files are as it
  // left them.
  finish_left_journal(warn);
  remove_stale_temporaries(settings);

  const RunDataFile data = front_end.data_file();
  if (data.failed) return stopped_at(RunStop::no_data_file);
  std::vector<ScheduleRecord> records;
  if (data.file != nullptr) {
    ScheduleRead read = read_schedule(*data.file);
    if (!read.ok) return data_file_failed("cannot read the schedule", read.reason);
    records = std::move(read.records);
    // A run with no room for a prepared file and its temporary file beside
    // it would fail every record: it is refused, with the reason.
    if (const std::optional<DescriptorRoom> room = descriptor_room();
        room && room->free() < kDescriptorsNeeded) {
      RunEnd end = stopped_at(RunStop::no_descriptors);
      end.reason = "too few files can be opened (" + std::to_string(room->open) +
                   " open, at most " + std::to_string(room->limit) + "): " + std::strerror(EMFILE);
      return end;
    }
  }

  CaughtUpDays days(front_end, warn, request.program);
  // A state file that cannot be read may hold the mark of a catch-up cut
  // short, or the date missed days count from: nothing is done without it.
  RunStateRead state = read_run_state();
  if (state.unreadable) return data_file_failed("cannot read the run state", state.problem);
  // Today's run is made (by a catch-up that made it with the days, or one
  // cut short that did and that this run finished): the records are flushed
  // and, when folded, today's date recorded with what the run leaves.
  bool today_made = false;
  bool today_recorded = false;
  // The lines of the days a catch-up cut short made up stand once its mark
  // says their files are in place; before that they are made again.
  finish_caught_up_lines(state.pending && state.pending->files_in_place, warn);
  if (data.file != nullptr && state.pending) {
    // A catch-up cut short is finished first, by every run: its display
    // files may be ahead of the records.
    DataFileRecords store(*data.file);
    const CatchUpResult finished = finish_catch_up(settings, records, store, state, &days);
    if (std::optional<RunEnd> stop = made_up(finished, days, front_end)) return *stop;
    if (finished.recorded) state.date = finished.recorded;
    // A run cut short that made today's run with its days: it is made.
    today_made = finished.recorded && day_number(*finished.recorded) == day_number(request.today);
    state.pending.reset();
  }
  // When the records' stamps were written, as far as this side can tell:
  // every plan of this run places DOS stamps by it.
  const std::optional<CivilDate> left_on = last_left_on(state);
  const StampKnowledge known = stamp_knowledge(
      request.today, left_on, state.left ? state.left->digests : std::vector<std::uint32_t>());
  RunSettings run = settings;
  run.stamps = &known;
  // What the run leaves, for the next catch-up to tell what another
  // program changed since. The day stays the latest this side left the
  // records on (a clock set back leaves stamps of later days).
  const CivilDate left_day =
      left_on && day_number(*left_on) > day_number(request.today) ? *left_on : request.today;
  RunEnd end;
  if (request.catch_up && !today_made) {
    const CatchUpSpan span = catch_up_span(state.date, request.today);
    for (const std::string& w : catch_up_warnings(state, span, request.today)) {
      front_end.warning(w);
    }
    if (span.days > 0) front_end.catching_up(span);
    if (span.days > 0 && data.file != nullptr) {
      // Records another program changed since are left out of the missed
      // days: what it did on them is not made again.
      LeftOut left_out(records, state);
      for (const std::string& w : left_out.warnings(*state.date)) front_end.warning(w);
      DataFileRecords store(*data.file);
      // Today's run goes with the days when no record is left out of them.
      const TodayRun today{request.today, [&left_day](const std::vector<ScheduleRecord>& r) {
                             return left_records(iso_date(left_day), r);
                           }};
      const CatchUpResult result =
          catch_up_on_disk(run, records, store, span, &days, left_out.none() ? &today : nullptr);
      left_out.put_back(records);
      if (std::optional<RunEnd> stop = made_up(result, days, front_end)) return *stop;
      if (result.today) {
        today_made = today_recorded = true;
        told_today(result.today->plan, result.today->outcome, records.size(), settings, front_end,
                   end);
      }
    }
  }

  end.failures += days.failures();
  if (today_made) {
    end.ran_today = true;
    if (request.close_data_file && data.file != nullptr && !data.file->close()) {
      return data_file_failed("cannot close the schedule", data.file->failure().message());
    }
  }
  if (data.file != nullptr && !today_made) {
    GroupOptions group;
    group.directories = settings.held;
    GroupDiskFiles disk(std::move(group));
    DataFileRecords store(*data.file);
    StagedFileActions& files = front_end.files(disk, records.size());
    RunObserver* observer = front_end.records();
    // A record without a stamp takes the form of the whole schedule, not
    // of its part.
    const StampForm schedule_form = schedule_stamp_form(records);
    const std::size_t at_once = std::max<std::size_t>(request.records_at_once, 1);
    RunTotals totals;
    ChangeJournal journal(request.program, iso_date(request.today), warn);
    std::vector<HistoryEntry> lines;
    bool stopped = false;
    std::string stop_reason;
    for (std::size_t first = 0; first < records.size() && !stopped; first += at_once) {
      const std::size_t count = std::min(at_once, records.size() - first);
      RunPlan part =
          plan_run(run, std::span(records).subspan(first, count), request.today, schedule_form);
      for (RecordPlan& p : part.due) p.index += first;
      front_end.planned(count);
      JournaledPart journaled(journal, part);
      const RunOutcome outcome = execute_plan_grouped(part, files, store, observer, &journaled);
      front_end.part_done(part, outcome);
      written_back(outcome, records);
      RunTotals counted;
      lines.clear();
      add_run_changes([&lines](const HistoryEntry& e) { lines.push_back(e); }, part, outcome,
                      counted);
      journal.after_part(lines, {counted.records, counted.changed, counted.failed});
      totals.records += counted.records;
      totals.changed += counted.changed;
      totals.failed += counted.failed;
      totals.stopped = totals.stopped || counted.stopped;
      if (counted.signal != 0) totals.signal = counted.signal;
      end.failures += outcome.failures;
      stopped = outcome.stopped;
      if (stopped) stop_reason = kelpday::stop_reason(outcome);
      end.signal = outcome.stopped_by_signal;
    }
    journal.finish(run_totals_entry(request.today, totals));
    end.ran_today = true;
    if (end.signal != 0) {
      end.stop = RunStop::signal;
      if (!data.file->sync()) {
        return data_file_failed("cannot flush the schedule", data.file->failure().message());
      }
      return end;
    }
    if (stopped) {
      end.stop = RunStop::records_not_written;
      end.reason = stop_reason;
      return end;
    }
    // The records written back reach the disk before the run says it is done.
    if (!data.file->sync()) {
      return data_file_failed("cannot flush the schedule", data.file->failure().message());
    }
    if (request.close_data_file && !data.file->close()) {
      return data_file_failed("cannot close the schedule", data.file->failure().message());
    }
  }
  if (today_recorded) return end;
  if (std::string reason;
      !write_run_state(request.today, left_records(iso_date(left_day), records), reason)) {
    end.not_recorded = reason;
  }
  return end;
}

}  // namespace kelpday
