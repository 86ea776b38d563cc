#include "run/catch_up.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "commit/disk_probe.h"
#include "commit/file_ops.h"
#include "commit/group_disk_files.h"
#include "commit/group_executor.h"
#include "commit/run_removals.h"
#include "commit/schedule_file.h"
#include "engine/day_runs.h"
#include "platform/stop_signals.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// A plan carried out for its files only: nothing is written back.
class NoRecords : public RecordStore {
 public:
  bool write(std::uint64_t, const ScheduleRecord&, std::string& reason) override {
    reason = "no record is written here";
    return false;
  }
};

void stop(CatchUpResult& result, std::string reason, CatchUpStop why) {
  result.stopped = true;
  result.stop = why;
  result.reason = std::move(reason);
}

// Stopped by a signal, as a crash there would stop it.
void stop_by_signal(CatchUpResult& result, int sig) {
  stop(result, "stopped by " + signal_name(sig), CatchUpStop::signal);
  result.signal = sig;
}

// The date a catch-up has reached, with the mark of the days still being
// made up through `through` when there are any.
bool record_date(const CivilDate& date, const CivilDate& through, CatchUpResult& result) {
  std::string reason;
  const bool ok = day_number(date) < day_number(through)
                      ? write_run_state(date, catch_up_mark(through), reason)
                      : write_run_state(date, reason);
  if (!ok) {
    stop(result, reason, CatchUpStop::run_state);
    return false;
  }
  result.recorded = date;
  return true;
}

// Step 4 of the commit: the records the mark lists, the data file flushed,
// the removals, and the date of the day they belong to (with what today's
// run leaves, when the files are in place through it). The mark stays
// until the date replaces it, so a cut or a failure anywhere here is
// finished by the next run (writing a record again changes nothing, a file
// already removed is not missed).
bool finish_pending(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                    DurableRecords& data, const PendingCatchUp& pending, CatchUpResult& result,
                    const TodayRun* today = nullptr) {
  std::string reason;
  for (const PendingRecord& r : pending.records) {
    // A record that is neither as the catch-up read it nor as it writes it
    // is not the catch-up's any more: the schedule was packed, replaced or
    // edited since it was cut short.
    if (r.index >= records.size() || (encode_record(records[r.index]) != encode_record(r.was) &&
                                      encode_record(records[r.index]) != encode_record(r.now))) {
      result.left_as_they_are.push_back(r.index);
      continue;
    }
    if (!data.write(r.index, r.now, reason)) {
      stop(result, reason, CatchUpStop::data_file);
      return false;
    }
    records[r.index] = r.now;
  }
  if (!pending.records.empty() && !data.flush(reason)) {
    stop(result, reason, CatchUpStop::data_file);
    return false;
  }
  // A name of each directory that gains or loses a file: its flush makes
  // the moves and removals durable before the date says they are made.
  std::vector<std::string_view> flushed_through;
  const auto directory_of = [](std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/");
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash);
  };
  const auto flush_later = [&](std::string_view name) {
    const std::string_view dir = directory_of(name);
    if (std::none_of(flushed_through.begin(), flushed_through.end(),
                     [&](std::string_view n) { return directory_of(n) == dir; })) {
      flushed_through.push_back(name);
    }
  };
  DirectoryListings listings(settings.held);
  for (const auto& [from, onto] : pending.moves) {
    IoResult<> moved = rename_listed_file(listings, from, onto);
    // A file gone is moved already; across file systems, copied and removed.
    if (!moved && moved.failure().err == EXDEV) {
      const IoResult<MoveResult> across = move_file(from, onto);
      moved = across ? IoResult<>() : IoResult<>(across.failure());
      listings.clear();
    }
    if (!moved && moved.failure().err != ENOENT) {
      stop(result, moved.failure().message(), CatchUpStop::move);
      return false;
    }
    flush_later(from);
    flush_later(onto);
  }
  for (const std::string& name : pending.removals) {
    const IoResult<> removed = remove_listed_file(listings, name);
    if (!removed && removed.failure().err != ENOENT) {
      stop(result, removed.failure().message(), CatchUpStop::removal);
      return false;
    }
    flush_later(name);
  }
  for (const std::string_view name : flushed_through) {
    if (const IoResult<> flushed = sync_listed_directory(listings, std::string(name)); !flushed) {
      stop(result, flushed.failure().message(), CatchUpStop::removal);
      return false;
    }
  }
  if (today != nullptr && day_number(pending.in_place_through) == day_number(today->date)) {
    if (!write_run_state(today->date, today->left(records), reason)) {
      stop(result, reason, CatchUpStop::run_state);
      return false;
    }
    result.recorded = today->date;
    return true;
  }
  return record_date(pending.in_place_through, pending.through, result);
}

// After a write of the mark that failed: whether it stands all the same (a
// replacement whose last flush, of the directory, failed has put it in
// place), so that the days it commits stand too.
bool mark_stands(const PendingCatchUp& pending) {
  const RunStateRead state = read_run_state();
  return state.pending && state.pending->files_in_place &&
         day_number(state.pending->in_place_through) == day_number(pending.in_place_through);
}

std::vector<PendingRecord> changed_records(const std::vector<ScheduleRecord>& from,
                                           const std::vector<ScheduleRecord>& to) {
  std::vector<PendingRecord> changed;
  for (std::uint64_t i = 0; i < from.size() && i < to.size(); ++i) {
    if (encode_record(from[i]) != encode_record(to[i])) changed.push_back({i, from[i], to[i]});
  }
  return changed;
}

void mark_done(RunOutcome& outcome) {
  for (RecordOutcome& record : outcome.records) {
    for (Step& step : record.steps) {
      if (step.result == StepResult::planned) step.result = StepResult::done;
    }
  }
}

// The days of a catch-up as they come: into the result, or to an observer.
class Days {
 public:
  Days(CatchUpResult& result, CatchUpObserver* observer) : result_(result), observer_(observer) {}
  // A day carried out (or, from the model, to be committed): the observer
  // sees it with its steps done.
  CaughtUpDay& next() {
    if (observer_ == nullptr) return result_.days.emplace_back();
    pass();
    current_ = CaughtUpDay{};
    waiting_ = true;
    return current_;
  }
  // The days from the model are not committed after all.
  void discard() {
    if (observer_ == nullptr) {
      result_.days.clear();
    } else {
      waiting_ = false;
      observer_->discard();
    }
  }
  void pass() {
    if (!waiting_) return;
    mark_done(current_.outcome);
    observer_->day(current_.plan, current_.outcome);
    waiting_ = false;
  }
  // The commit point of the days passed (and of today's run, when it is
  // made with them) is about to be written.
  void before_commit(CaughtUpDay* today = nullptr) {
    if (observer_ == nullptr) return;
    pass();
    if (today != nullptr) {
      mark_done(today->outcome);
      observer_->today(today->plan, today->outcome);
    }
    observer_->before_commit();
  }
  // It is written.
  void committed() {
    if (observer_ != nullptr) observer_->committed();
  }

 private:
  CatchUpResult& result_;
  CatchUpObserver* observer_;
  CaughtUpDay current_;
  bool waiting_ = false;
};

// The mark of a day made on the disk: before each commit of the day's steps,
// KELPDAY.RUN says that the day is being made and which steps each commit
// carries out, with what shows afterwards that it did. A run that finds
// the mark makes the day again without the steps carried out, so that no
// copy reads a file the day has already rewritten.
class DayMark : public CommitWatcher {
 public:
  DayMark(const RunPlan& plan, const CivilDate& through, const StepsInPlace& in_place)
      : plan_(plan) {
    pending_.through = through;
    pending_.making = plan.date;
    pending_.in_place.assign(in_place.begin(), in_place.end());
  }
  bool before_commit(const std::vector<StagedChange>& changes, std::string& reason) override {
    std::vector<MarkedStep>& commit = pending_.commits.emplace_back();
    for (const StagedChange& c : changes) {
      // A step that changes nothing is made again as it is.
      if (c.witness.kind == ChangeWitness::Kind::always) continue;
      commit.push_back({{plan_.due[c.record].index, c.op}, c.witness});
    }
    if (write_run_state(add_days(plan_.date, -1), pending_, reason)) return true;
    refusal_ = reason;
    return false;
  }
  // Not empty: the mark could not be written, and the day stopped there.
  const std::string& refusal() const { return refusal_; }

 private:
  const RunPlan& plan_;
  PendingCatchUp pending_;
  std::string refusal_;
};

// The steps of the day a mark says is being made that are carried out.
StepsInPlace steps_in_place(const PendingCatchUp& pending) {
  StepsInPlace done(pending.in_place.begin(), pending.in_place.end());
  for (const std::vector<MarkedStep>& commit : pending.commits) {
    std::vector<ChangeWitness> witnesses;
    witnesses.reserve(commit.size());
    for (const MarkedStep& step : commit) witnesses.push_back(step.witness);
    const std::vector<bool> stood = witnesses_stood(witnesses, witness_holds);
    for (std::size_t i = 0; i < commit.size(); ++i) {
      if (stood[i] && commit[i].witness.kind != ChangeWitness::Kind::always)
        done.insert(commit[i].place);
    }
  }
  return done;
}

// The missed days after `before` up to `through`, one by one on the disk,
// each a group commit of its files under the day's mark, then a commit of
// its records and date. Each date recorded keeps the mark up to `through`,
// so that any run goes on with the days left. in_place: the steps of the
// first day that a run cut short has carried out.
void days_on_disk(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                  DurableRecords& data, const CivilDate& before, const CivilDate& through,
                  const StepsInPlace& in_place, CatchUpResult& result, Days& out) {
  const long days = day_number(through) - day_number(before);
  const StepsInPlace none;
  for (long i = 1; i <= days; ++i) {
    if (const int sig = stop_requested()) {
      stop_by_signal(result, sig);
      break;
    }
    const CivilDate date = add_days(before, i);
    CaughtUpDay& day = out.next();
    day.plan = plan_run(settings, records, date);
    std::vector<ScheduleRecord> after = records;
    MemoryRecords memory(after);
    // Files of its own for each day: the records and the date written
    // between the days change the system directory under its listing.
    GroupDiskFiles files(GroupOptions{.directories = settings.held});
    const StepsInPlace& done = i == 1 ? in_place : none;
    DayMark mark(day.plan, through, done);
    day.outcome =
        execute_plan_grouped(day.plan, files, memory, nullptr, &mark, stop_requested, &done);
    for (const std::string& w : day.outcome.warnings) result.warnings.push_back(w);
    if (day.outcome.stopped_by_signal != 0) {
      stop_by_signal(result, day.outcome.stopped_by_signal);
      break;
    }
    if (!mark.refusal().empty()) {
      stop(result, mark.refusal(), CatchUpStop::run_state);
      break;
    }
    mark_done(day.outcome);
    // The mark that the day's files are in place is its commit point: its
    // history lines stand from there on.
    PendingCatchUp pending = files_in_place_mark(through, date, changed_records(records, after));
    out.before_commit();
    std::string reason;
    if (!write_run_state(add_days(date, -1), pending, reason)) {
      if (mark_stands(pending)) out.committed();
      stop(result, reason, CatchUpStop::run_state);
      break;
    }
    out.committed();
    if (!finish_pending(settings, records, data, pending, result)) break;
  }
  out.pass();
}

// The changes of the net result that a rename makes: for each file that
// goes away, the first file that ends with its first content and that a
// rename gives what a copy would (the others that end with it are copied
// from it before it is renamed). By index in `changes`, with the move's
// names.
std::vector<std::pair<std::size_t, std::pair<std::string, std::string>>> renamed_changes(
    const RunSettings& settings, const std::vector<SimulatedFiles::Change>& changes) {
  std::unordered_set<std::string_view> gone;
  for (const SimulatedFiles::Change& c : changes) {
    if (!c.content && c.existed) gone.insert(c.target);
  }
  std::vector<std::pair<std::size_t, std::pair<std::string, std::string>>> renamed;
  DirectoryListings listings(settings.held);
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const SimulatedFiles::Change& c = changes[i];
    if (!c.content || !gone.count(*c.content)) continue;
    if (!renames_as_copied(listings, *c.content, c.target)) continue;
    gone.erase(*c.content);
    renamed.push_back({i, {*c.content, c.target}});
  }
  return renamed;
}

// Step 2: the copies of the net result in one group commit, but those that
// `renamed` makes. false, with reason, when one of them failed (those
// before it are in place).
bool copy_all(const RunSettings& settings, const std::vector<SimulatedFiles::Change>& changes,
              const std::vector<bool>& renamed, CatchUpResult& result, std::string& reason) {
  RunPlan plan;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const SimulatedFiles::Change& c = changes[i];
    if (!c.content || renamed[i]) continue;
    RecordPlan& record = plan.due.emplace_back();
    record.index = plan.due.size() - 1;
    record.action = Action::copy;
    record.ops.push_back({StepKind::copy, *c.content, c.target});
  }
  if (plan.due.empty()) return true;
  GroupDiskFiles files(GroupOptions{.directories = settings.held});
  NoRecords none;
  RunOutcome outcome = execute_plan_grouped(plan, files, none);
  for (std::string& w : outcome.warnings) result.warnings.push_back(std::move(w));
  if (outcome.stopped_by_signal != 0) {
    stop_by_signal(result, outcome.stopped_by_signal);
    return false;
  }
  for (const RecordOutcome& r : outcome.records) {
    if (r.failed) {
      reason = r.reason;
      return false;
    }
  }
  return true;
}

}  // namespace

CatchUpSpan catch_up_span(const std::optional<CivilDate>& last_run, const CivilDate& today) {
  CatchUpSpan span;
  span.first = today;
  if (!last_run) return span;
  const long gap = day_number(today) - day_number(*last_run);
  if (gap < 0) {
    span.clock_set_back = true;
    return span;
  }
  const long missed = gap > 1 ? gap - 1 : 0;
  span.days = missed < kMaxCatchUpDays ? missed : kMaxCatchUpDays;
  span.left_out = missed - span.days;
  span.first = add_days(today, -span.days);
  return span;
}

CatchUpResult catch_up_on_disk(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                               DurableRecords& data, const CatchUpSpan& span,
                               CatchUpObserver* observer, const TodayRun* today) {
  CatchUpResult result;
  if (span.days <= 0) return result;
  const CivilDate before = add_days(span.first, -1);
  const CivilDate through = add_days(span.first, span.days - 1);
  // Today's run is one more day of the model when it follows the last one.
  if (today != nullptr && day_number(today->date) != day_number(through) + 1) today = nullptr;
  const long modelled_days = span.days + (today != nullptr ? 1 : 0);
  if (today != nullptr) {
    result.today.emplace();
    result.today->plan.date = today->date;
    result.today->plan.records = records.size();
  }

  // The days on the model, each handed on once the next one begins.
  Days out(result, observer);
  std::vector<ScheduleRecord> modelled = records;
  DiskProbe probe(settings.held);
  SimulatedFiles files(probe);
  long made = 0;  // days begun
  CaughtUpDay* day = nullptr;
  const auto begin_days_to = [&](long count) {
    for (; made < count; ++made) {
      day = &out.next();
      day->plan.date = add_days(span.first, made);
      day->plan.records = records.size();
    }
  };
  const long first_day = day_number(span.first);
  model_days(settings, modelled, span.first, modelled_days, files,
             [&](const CivilDate& date, const RecordPlan& plan, const RecordOutcome& outcome) {
               const long number = day_number(date) - first_day + 1;
               CaughtUpDay* into = day;
               if (number > span.days) {
                 into = &*result.today;
               } else {
                 begin_days_to(number);
                 into = day;
               }
               into->plan.due.push_back(plan);
               into->outcome.records.push_back(outcome);
               if (outcome.failed) ++into->outcome.failures;
             });
  begin_days_to(span.days);
  const std::vector<SimulatedFiles::Change> changes = files.changes();
  for (const SimulatedFiles::Change& c : changes) {
    // Overwriting a file whose first content another file still needs.
    if (c.is_source && c.content) {
      out.discard();
      // Made again without today's run, which may be what needs the file.
      if (today != nullptr) return catch_up_on_disk(settings, records, data, span, observer);
      days_on_disk(settings, records, data, before, through, {}, result, out);
      return result;
    }
  }

  // Not committed with the days after all: today's run is still to be made.
  const auto without_today = [&result]() -> CatchUpResult& {
    result.today.reset();
    return result;
  };
  if (const int sig = stop_requested()) {
    out.discard();
    stop_by_signal(result, sig);
    return without_today();
  }
  // 1. The mark: from here on the display files may be ahead of the records.
  if (!record_date(before, through, result)) {
    out.discard();
    return without_today();
  }
  // 2. The copies; the moves wait for the mark, so that every file the
  // copies and the days made again read is still there.
  const auto moves = renamed_changes(settings, changes);
  std::vector<bool> renamed(changes.size(), false);
  std::unordered_set<std::string_view> moved_away;
  for (const auto& [i, names] : moves) {
    renamed[i] = true;
    moved_away.insert(*changes[i].content);
  }
  std::string reason;
  if (!copy_all(settings, changes, renamed, result, reason)) {
    if (result.signal != 0) {  // the mark stays for the next run
      out.discard();
      return without_today();
    }
    result.one_by_one = reason;
    out.discard();
    without_today();
    days_on_disk(settings, records, data, before, through, {}, result, out);
    return result;
  }
  // 3. What is left to do, on the mark: the files are in place through
  // today when its run is made with the days.
  PendingCatchUp pending = files_in_place_mark(through, today != nullptr ? today->date : through,
                                               changed_records(records, modelled));
  for (const auto& [i, names] : moves) pending.moves.push_back(names);
  for (const SimulatedFiles::Change& c : changes) {
    if (!c.content && c.existed && !moved_away.count(c.target))
      pending.removals.push_back(c.target);
  }
  out.before_commit(result.today ? &*result.today : nullptr);
  if (!write_run_state(before, pending, reason)) {
    if (mark_stands(pending)) {
      out.committed();
    } else {
      out.discard();
      without_today();
    }
    stop(result, reason, CatchUpStop::run_state);
    return result;
  }
  out.committed();
  result.on_model = true;
  // 4. Records, removals, date.
  if (!finish_pending(settings, records, data, pending, result, today)) return result;
  for (CaughtUpDay& d : result.days) mark_done(d.outcome);
  if (result.today) mark_done(result.today->outcome);
  return result;
}

CatchUpResult finish_catch_up(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                              DurableRecords& data, const RunStateRead& state,
                              CatchUpObserver* observer) {
  CatchUpResult result;
  if (!state.pending || !state.date) return result;
  const PendingCatchUp& pending = *state.pending;
  CivilDate reached = *state.date;
  if (pending.making) {
    // A day made on the disk, cut short: made again without what is done.
    Days out(result, observer);
    days_on_disk(settings, records, data, reached, pending.through, steps_in_place(pending), result,
                 out);
    return result;
  }
  if (pending.files_in_place) {
    if (!finish_pending(settings, records, data, pending, result)) return result;
    reached = pending.in_place_through;
  }
  const long left = day_number(pending.through) - day_number(reached);
  if (left <= 0) return result;
  CatchUpSpan span;
  span.first = add_days(reached, 1);
  span.days = left;
  CatchUpResult rest = catch_up_on_disk(settings, records, data, span, observer);
  if (!rest.recorded) rest.recorded = result.recorded;
  return rest;
}

}  // namespace kelpday
