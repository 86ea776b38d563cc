#include "commit/group_executor.h"

#include <algorithm>
#include <map>

namespace kelpday {
namespace {

// Where a run goes on after a failed commit: a record, and its first step
// still to carry out.
struct Resume {
  std::size_t record = 0;
  std::size_t op = 0;
};

Step& add_write_step(RecordOutcome& outcome, const RecordPlan& record) {
  Step& step = outcome.steps.emplace_back();
  step.kind = StepKind::write_record;
  step.target = kDataFileName;
  step.index = record.index;
  step.record = *record.write_back;
  return step;
}

class GroupRun {
 public:
  GroupRun(const RunPlan& plan, StagedFileActions& files, RecordStore& store,
           CommitWatcher* watcher, const StopCheck& stop, const StepsInPlace* in_place)
      : plan_(plan),
        files_(files),
        store_(store),
        watcher_(watcher),
        stop_check_(stop),
        in_place_(in_place) {}

  RunOutcome run(RunObserver* observer);

 private:
  struct Staged {
    std::size_t record;
    std::size_t step;
  };
  std::optional<Resume> stage(Resume at);
  std::optional<Resume> commit(bool last);
  void write_back_waiting();
  void recount(std::size_t i);
  // A stop asked: what is staged abandoned, `here` being the first step not
  // staged yet; true then.
  bool stop_asked(Resume here);
  // What is staged abandoned, its record failing for `why`.
  void cut_staged(Resume here, const std::string& why);
  // The run ends: a stop asked, or a commit refused.
  bool ended() const { return signal_ != 0 || refused_; }
  void stop_at(std::size_t i) {
    if (!stop_ || i < *stop_) stop_ = i;
  }

  const RunPlan& plan_;
  StagedFileActions& files_;
  RecordStore& store_;
  CommitWatcher* watcher_;
  const StopCheck& stop_check_;
  const StepsInPlace* in_place_;
  // Records with a step whose directory could not be flushed, and why.
  std::map<std::size_t, std::string> unflushed_;
  std::vector<RecordOutcome> records_;  // as plan_.due, up to the record carried out last
  std::vector<Staged> staged_;          // the steps staged since the last commit
  std::vector<std::size_t> waiting_;    // records staged whole: written back after the commit
  std::vector<std::string> warnings_;
  std::optional<std::size_t> stop_;  // the record whose failure ends the run
  bool data_file_asked_ = false;
  int signal_ = 0;         // the signal the run stopped for
  bool refused_ = false;   // the watcher refused a commit
  bool one_step_ = false;  // after a refused commit: each step committed on its own
};

std::optional<Resume> GroupRun::stage(Resume at) {
  const std::size_t i = at.record;
  const RecordPlan& record = plan_.due[i];
  if (records_.size() == i) records_.emplace_back();
  if (at.op == 0 && !record.problem.empty()) fail_record(records_[i], record.problem);
  for (std::size_t k = at.op; k < record.ops.size() && !records_[i].failed; ++k) {
    if (stop_asked({i, k})) return std::nullopt;
    records_[i].steps.push_back(step_of(record.ops[k]));
    if (in_place_ != nullptr && in_place_->count({record.index, k}) != 0) {
      records_[i].steps.back().result = StepResult::done;
      continue;
    }
    files_.carry_out(records_[i].steps.back());
    if (files_.wants_commit()) {
      const std::string room_failure = files_.room_failure();
      if (stop_asked({i, k})) return std::nullopt;
      if (std::optional<Resume> resume = commit(false)) return resume;
      if (refused_) return std::nullopt;
      if (records_[i].failed) {  // a step of it already committed has failed
        records_[i].steps.pop_back();
        break;
      }
      records_[i].steps.back() = step_of(record.ops[k]);
      files_.carry_out(records_[i].steps.back());
      if (!room_failure.empty() && records_[i].steps.back().result != StepResult::failed) {
        warnings_.push_back(room_failure +
                            "; written again once the files before it were in place");
      }
    }
    staged_.push_back({i, k});
    const Step& step = records_[i].steps.back();
    if (step.result == StepResult::failed) {
      fail_record(records_[i], step.reason);
    } else if (one_step_) {
      if (stop_asked({i, k + 1})) return std::nullopt;
      if (std::optional<Resume> resume = commit(false)) return resume;
      if (refused_) return std::nullopt;
    }
  }
  if (!records_[i].failed && record.write_back) {
    // Before the first write-back the store is asked whether it takes any
    // write, so that a data file that takes none fails the first record
    // written back, with its files in place, and ends the run there.
    if (!data_file_asked_) {
      data_file_asked_ = true;
      std::string reason;
      if (!store_.can_write(reason)) {
        Step& step = add_write_step(records_[i], record);
        step.result = StepResult::failed;
        step.reason = reason;
        fail_record(records_[i], reason);
        stop_at(i);
        return std::nullopt;
      }
    }
    waiting_.push_back(i);
    if (one_step_) write_back_waiting();
  }
  return std::nullopt;
}

void GroupRun::recount(std::size_t i) {
  RecordOutcome& outcome = records_[i];
  outcome.failed = false;
  outcome.reason.clear();
  if (!plan_.due[i].problem.empty()) fail_record(outcome, plan_.due[i].problem);
  for (const Step& s : outcome.steps) {
    if (s.result == StepResult::failed) fail_record(outcome, s.reason);
  }
  if (const auto u = unflushed_.find(i); u != unflushed_.end()) fail_record(outcome, u->second);
}

bool GroupRun::stop_asked(Resume here) {
  if (signal_ == 0 && stop_check_) signal_ = stop_check_();
  if (signal_ == 0) return false;
  cut_staged(here, "stopped by " + signal_name(signal_) + " before its last step");
  return true;
}

void GroupRun::cut_staged(Resume here, const std::string& why) {
  const Resume cut = staged_.empty() ? here : Resume{staged_.front().record, staged_.front().step};
  files_.abandon();
  staged_.clear();
  if (records_.size() > cut.record) {
    records_.resize(cut.record + 1);
    RecordOutcome& outcome = records_.back();
    outcome.steps.resize(std::min(outcome.steps.size(), cut.op));
    if (outcome.steps.empty()) {
      records_.pop_back();
    } else {
      recount(cut.record);
      fail_record(outcome, why);
    }
  }
  waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                [&cut](std::size_t i) { return i >= cut.record; }),
                 waiting_.end());
  write_back_waiting();
}

std::optional<Resume> GroupRun::commit(bool last) {
  std::optional<Resume> resume;
  if (!staged_.empty()) {
    if (watcher_ != nullptr) {
      std::vector<StagedChange> changes;
      changes.reserve(staged_.size());
      for (std::size_t n = 0; n < staged_.size(); ++n) {
        const Step& step = records_[staged_[n].record].steps[staged_[n].step];
        // A step the model has failed or found nothing to do for changes
        // nothing: its line is true whatever the commit does.
        changes.push_back({staged_[n].record, staged_[n].step, &step,
                           step.result == StepResult::done ? files_.witness(n) : ChangeWitness{}});
      }
      std::string reason;
      if (!watcher_->before_commit(changes, reason)) {
        refused_ = true;
        cut_staged({staged_.front().record, staged_.front().step}, reason);
        return std::nullopt;
      }
    }
    const StagedFileActions::Commit c = files_.commit();
    warnings_.insert(warnings_.end(), c.warnings.begin(), c.warnings.end());
    auto no_write_back = [this](std::size_t from) {
      waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                    [from](std::size_t i) { return i >= from; }),
                     waiting_.end());
    };
    for (const auto& [n, reason] : c.unflushed) {
      // The step is carried out (its file is in place, and callers see it)
      // but not known to be on the disk: its record fails and is not
      // written back, so the next run makes it again.
      const Staged s = staged_[n];
      unflushed_.try_emplace(s.record, reason);
      recount(s.record);
      waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), s.record), waiting_.end());
    }
    if (c.failed_at) {
      // Carried out: everything before the failed step. The records after
      // its own are staged again, each step committed on its own.
      const Staged s = staged_[*c.failed_at];
      records_.resize(s.record + 1);
      RecordOutcome& outcome = records_[s.record];
      outcome.steps.resize(c.again ? s.step : s.step + 1);
      if (!c.again) {
        outcome.steps.back().result = StepResult::failed;
        outcome.steps.back().reason = c.reason;
      }
      recount(s.record);
      no_write_back(s.record);
      if (stop_ && *stop_ >= s.record) stop_.reset();
      one_step_ = true;
      resume = c.again ? Resume{s.record, s.step} : Resume{s.record + 1, 0};
    }
    staged_.clear();
  }
  if (last || resume) write_back_waiting();
  return resume;
}

// The records whose files are now in place, written back in plan order:
// records that follow each other in the data file together.
void GroupRun::write_back_waiting() {
  std::vector<const ScheduleRecord*> run;
  for (std::size_t from = 0; from < waiting_.size();) {
    std::size_t to = from + 1;
    while (to < waiting_.size() &&
           plan_.due[waiting_[to]].index == plan_.due[waiting_[to - 1]].index + 1) {
      ++to;
    }
    run.clear();
    for (std::size_t k = from; k < to; ++k) run.push_back(&*plan_.due[waiting_[k]].write_back);
    std::string reason;
    const std::size_t written =
        store_.write_consecutive(plan_.due[waiting_[from]].index, run, reason);
    for (std::size_t k = from; k < from + written; ++k) {
      add_write_step(records_[waiting_[k]], plan_.due[waiting_[k]]).result = store_.written();
    }
    if (written < to - from) {
      const std::size_t i = waiting_[from + written];
      Step& step = add_write_step(records_[i], plan_.due[i]);
      step.result = StepResult::failed;
      step.reason = reason;
      fail_record(records_[i], step.reason);
      stop_at(i);
      break;
    }
    from = to;
  }
  waiting_.clear();
}

RunOutcome GroupRun::run(RunObserver* observer) {
  records_.reserve(plan_.due.size());
  Resume at;
  for (;;) {
    std::optional<Resume> resume;
    while (!resume && !stop_ && !ended() && at.record < plan_.due.size()) {
      resume = stage(at);
      if (!resume) at = {at.record + 1, 0};
    }
    if (ended()) break;
    if (!resume && !stop_ && !staged_.empty() && stop_asked(at)) break;
    if (!resume) resume = commit(true);
    if (!resume || refused_) break;
    at = *resume;
  }
  RunOutcome run;
  run.records = std::move(records_);
  run.stopped = stop_.has_value() || ended();
  run.stopped_by_signal = signal_;
  run.warnings = std::move(warnings_);
  for (std::size_t i = 0; i < run.records.size(); ++i) {
    const RecordPlan& record = plan_.due[i];
    const RecordOutcome& outcome = run.records[i];
    if (outcome.failed) ++run.failures;
    if (observer != nullptr) tell_record(*observer, record, outcome);
  }
  return run;
}

}  // namespace

RunOutcome execute_plan_grouped(const RunPlan& plan, StagedFileActions& files, RecordStore& store,
                                RunObserver* observer, CommitWatcher* watcher,
                                const StopCheck& stop, const StepsInPlace* in_place) {
  return GroupRun(plan, files, store, watcher, stop, in_place).run(observer);
}

}  // namespace kelpday
