#include "engine/simulated_files.h"

#include <cerrno>

#include "platform/file.h"

namespace kelpday {
namespace {

void fail(Step& step, const std::string& name, int err) {
  step.result = StepResult::failed;
  step.reason = IoFailure{name, err, {}}.message();
}

void fail(Step& step, std::string reason) {
  step.result = StepResult::failed;
  step.reason = std::move(reason);
}

}  // namespace

SimulatedFiles::Entry& SimulatedFiles::entry(const std::string& dos_name) {
  if (const auto it = by_name_.find(dos_name); it != by_name_.end()) return entries_[it->second];
  ProbedFile probed = probe_.probe(dos_name);
  std::size_t index = entries_.size();
  const auto known = probed.unusable.empty() ? by_key_.find(probed.key) : by_key_.end();
  if (known != by_key_.end()) {
    index = known->second;
  } else {
    Entry e;
    e.name = dos_name;
    e.exists = probed.exists;
    e.read_only = probed.read_only;
    e.is_directory = probed.is_directory;
    e.size = probed.size;
    e.content = probed.exists ? static_cast<long>(index) : -1;
    e.probed = std::move(probed);
    if (e.probed.unusable.empty()) by_key_.emplace(e.probed.key, index);
    entries_.push_back(std::move(e));
  }
  by_name_.emplace(dos_name, index);
  return entries_[index];
}

bool SimulatedFiles::exists(const std::string& dos_name) {
  const Entry& e = entry(dos_name);
  return e.probed.unusable.empty() && e.exists;
}

// As try_copy_file: the source is opened first, then the replacement begun.
void SimulatedFiles::copy(Step& step, std::size_t s, std::size_t t) {
  const Entry& src = entries_[s];
  Entry& dst = entries_[t];
  if (!src.probed.unusable.empty()) return fail(step, src.probed.unusable);
  if (src.is_directory) return fail(step, step.source, EISDIR);
  if (!src.exists) return fail(step, step.source, ENOENT);
  if (!dst.probed.unusable.empty()) return fail(step, dst.probed.unusable);
  if (dst.is_directory) return fail(step, step.target, EISDIR);
  if (dst.exists && dst.read_only) return fail(step, step.target, EACCES);
  if (dst.probed.dir_error != 0) return fail(step, step.target, dst.probed.dir_error);
  step.result = StepResult::planned;
  step.bytes = src.size;
  if (s == t) return;
  dst.exists = true;
  dst.size = src.size;
  dst.content = src.content;
}

// As move_file: nothing to do without a source file; a rename needs both
// directories and a target that may be replaced.
void SimulatedFiles::move(Step& step, std::size_t s, std::size_t t) {
  const Entry& src = entries_[s];
  if (!src.probed.unusable.empty()) return fail(step, src.probed.unusable);
  if (!src.exists) {
    step.result = StepResult::nothing_to_do;
    return;
  }
  Entry& dst = entries_[t];
  Entry& from = entries_[s];
  if (!dst.probed.unusable.empty()) return fail(step, dst.probed.unusable);
  if (dst.exists && dst.read_only) return fail(step, step.target, EACCES);
  if (dst.is_directory) return fail(step, step.source, EISDIR);
  if (from.probed.dir_error != 0) return fail(step, step.source, from.probed.dir_error);
  if (dst.probed.dir_error != 0) return fail(step, step.source, dst.probed.dir_error);
  step.result = StepResult::planned;
  if (s == t) return;
  dst.exists = true;
  dst.size = from.size;
  dst.read_only = from.read_only;
  dst.content = from.content;
  from.exists = false;
  from.content = -1;
}

// As delete_file: a file that is not there is nothing to do.
void SimulatedFiles::remove(Step& step, std::size_t t) {
  Entry& dst = entries_[t];
  if (!dst.probed.unusable.empty()) return fail(step, dst.probed.unusable);
  if (dst.is_directory) return fail(step, step.target, EISDIR);
  if (!dst.exists) {
    step.result = StepResult::nothing_to_do;
    return;
  }
  if (dst.read_only) return fail(step, step.target, EACCES);
  if (dst.probed.dir_error != 0) return fail(step, step.target, dst.probed.dir_error);
  step.result = StepResult::planned;
  dst.exists = false;
  dst.content = -1;
}

std::size_t SimulatedFiles::file_id(const std::string& dos_name) {
  return static_cast<std::size_t>(&entry(dos_name) - entries_.data());
}

void SimulatedFiles::carry_out(Step& step) {
  switch (step.kind) {
    case StepKind::copy: {
      const std::size_t s = file_id(step.source);
      return copy(step, s, file_id(step.target));
    }
    case StepKind::move: {
      // The display file is looked at only when there is something to move.
      const std::size_t s = file_id(step.source);
      if (!entries_[s].probed.unusable.empty() || !entries_[s].exists) return move(step, s, s);
      return move(step, s, file_id(step.target));
    }
    case StepKind::remove:
      return remove(step, file_id(step.target));
    case StepKind::write_record:
      return fail(step, "not a file step");
  }
}

void SimulatedFiles::carry_out_at(Step& step, std::size_t source_id, std::size_t target_id) {
  switch (step.kind) {
    case StepKind::copy:
      return copy(step, source_id, target_id);
    case StepKind::move:
      return move(step, source_id, target_id);
    case StepKind::remove:
      return remove(step, target_id);
    case StepKind::write_record:
      return fail(step, "not a file step");
  }
}

std::vector<SimulatedFiles::Change> SimulatedFiles::changes() const {
  std::vector<bool> is_source(entries_.size(), false);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const long c = entries_[i].content;
    if (c >= 0 && static_cast<std::size_t>(c) != i) is_source[static_cast<std::size_t>(c)] = true;
  }
  std::vector<Change> changes;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    const long first = e.probed.exists ? static_cast<long>(i) : -1;
    if (e.content == first) continue;
    Change c;
    c.target = e.name;
    c.existed = e.probed.exists;
    c.is_source = is_source[i];
    if (e.content >= 0) c.content = entries_[static_cast<std::size_t>(e.content)].name;
    changes.push_back(std::move(c));
  }
  return changes;
}

}  // namespace kelpday
