#include "engine/simulated_files.h"

#include <cerrno>
#include <cstring>

namespace kelpday {

namespace {

// on_target chooses which of the step's two files the reason names.
SimulatedFiles::Effect failed(int err, bool on_target) {
  SimulatedFiles::Effect e;
  e.result = StepResult::failed;
  e.err = static_cast<std::int16_t>(err);
  e.on_target = on_target;
  return e;
}

}  // namespace

// strerror's text, looked up once for each error.
const std::string& SimulatedFiles::error_text(int err) {
  for (const auto& [e, text] : errors_) {
    if (e == err) return text;
  }
  return errors_.emplace_back(err, std::strerror(err)).second;
}

// The reason as IoFailure{name, err}.message() gives it, made in the step's
// own buffer.
void SimulatedFiles::tell(Step& step, const Effect& effect, std::size_t source_id,
                          std::size_t target_id) {
  step.result = effect.result;
  step.bytes = effect.bytes;
  if (effect.result != StepResult::failed) {
    step.reason.clear();
    return;
  }
  if (effect.err == 0) {
    step.reason.assign(unusable(effect.on_target ? target_id : source_id));
    return;
  }
  step.reason.assign(effect.on_target ? step.target : step.source);
  step.reason += ": ";
  step.reason += error_text(effect.err);
}

std::string_view SimulatedFiles::name(std::size_t f) const {
  const Entry& en = entries_[f];
  return std::string_view(names_).substr(en.name_at, en.name_size);
}

std::string_view SimulatedFiles::unusable(std::size_t f) const {
  const std::uint32_t u = entries_[f].unusable;
  return u == 0 ? std::string_view() : std::string_view(unusables_[u - 1]);
}

void SimulatedFiles::reserve(std::size_t files) {
  // A DOS name of a run ("KDAT\\NEWS.C12") is a dozen characters or so, a
  // probe's key a few dozen.
  states_.reserve(files);
  entries_.reserve(files);
  names_.reserve(files * 16);
  by_name_.reserve(files, files * 16);
  by_key_.reserve(files, files * 32);
}

std::size_t SimulatedFiles::entry(const std::string& dos_name) {
  if (const std::size_t known = by_name_.find(dos_name); known != NameTable::npos) return known;
  ProbedFile probed = sizes_ == Sizes::told ? probe_.probe(dos_name) : probe_.glance(dos_name);
  std::size_t index = probed.unusable.empty() ? by_key_.find(probed.key) : NameTable::npos;
  if (index == NameTable::npos) {
    index = entries_.size();
    State& st = states_.emplace_back();
    st.usable = probed.unusable.empty();
    st.existed = probed.exists;
    st.exists = probed.exists;
    st.read_only = probed.read_only;
    st.is_directory = probed.is_directory;
    st.dir_error = probed.dir_error;
    st.size = probed.size;
    st.content = probed.exists ? static_cast<long>(index) : -1;
    st.pending = !probed.looked_at;
    st.looks_at = static_cast<std::uint32_t>(index);
    Entry& en = entries_.emplace_back();
    en.name_at = static_cast<std::uint32_t>(names_.size());
    en.name_size = static_cast<std::uint32_t>(dos_name.size());
    names_ += dos_name;
    if (!probed.unusable.empty()) {
      unusables_.push_back(std::move(probed.unusable));
      en.unusable = static_cast<std::uint32_t>(unusables_.size());
    }
    en.found_at = probed.found_at;
    if (st.usable) by_key_.insert(probed.key, index);
  }
  by_name_.insert(dos_name, index);
  return index;
}

void SimulatedFiles::settle(std::size_t f) {
  State& st = states_[f];
  if (!st.pending) return;
  ProbedFile probed;
  probed.found_at = entries_[st.looks_at].found_at;
  probe_.look_at(std::string(name(st.looks_at)), probed);
  st.read_only = probed.read_only;
  st.size = probed.size;
  st.pending = false;
}

bool SimulatedFiles::exists(const std::string& dos_name) {
  const State& st = states_[entry(dos_name)];
  return st.usable && st.exists;
}

// A file of the model as the step rules see it.
NameView SimulatedFiles::view(std::size_t f) const {
  const State& st = states_[f];
  NameView n;
  n.usable = st.usable;
  n.present = st.exists || st.is_directory;
  n.is_directory = st.is_directory;
  n.read_only = st.read_only;
  n.create_error = st.dir_error;
  return n;
}

SimulatedFiles::Effect SimulatedFiles::effect_of(const Ruling& ruling) {
  Effect e;
  switch (ruling.is) {
    case Ruling::Is::made:
    case Ruling::Is::copied:
      e.result = StepResult::planned;
      break;
    case Ruling::Is::nothing_to_do:
      e.result = StepResult::nothing_to_do;
      break;
    case Ruling::Is::failed:
      e = failed(ruling.err, ruling.on_target);
      break;
  }
  return e;
}

SimulatedFiles::Effect SimulatedFiles::copy(std::size_t s, std::size_t t) {
  if (sizes_ == Sizes::told) settle(s);
  settle(t);
  const Effect e = effect_of(copy_rule(view(s), view(t)));
  if (e.result != StepResult::planned) return e;
  const State& src = states_[s];
  Effect planned;
  if (sizes_ == Sizes::told) planned.bytes = src.size;
  if (s == t) return planned;
  State& dst = states_[t];
  dst.exists = true;
  dst.size = src.size;
  dst.content = src.content;
  return planned;
}

// One file system: a move is a rename.
SimulatedFiles::Effect SimulatedFiles::move(std::size_t s, std::size_t t) {
  settle(t);
  const Effect e = effect_of(move_rule(view(s), view(t), s == t, true));
  if (e.result != StepResult::planned || s == t) return e;
  // The target takes the source's read-only attribute: when it is not
  // looked at yet, it is looked at (on the source's file) only if a step
  // needs it.
  State& from = states_[s];
  State& dst = states_[t];
  dst.pending = from.pending;
  dst.looks_at = from.looks_at;
  dst.exists = true;
  dst.size = from.size;
  dst.read_only = from.read_only;
  dst.content = from.content;
  from.exists = false;
  from.content = -1;
  return e;
}

SimulatedFiles::Effect SimulatedFiles::remove(std::size_t t) {
  settle(t);
  const Effect e = effect_of(remove_rule(view(t)));
  if (e.result != StepResult::planned) return e;
  State& dst = states_[t];
  dst.exists = false;
  dst.content = -1;
  return e;
}

SimulatedFiles::Effect SimulatedFiles::apply(StepKind kind, std::size_t source_id,
                                             std::size_t target_id) {
  switch (kind) {
    case StepKind::copy:
      return copy(source_id, target_id);
    case StepKind::move:
      return move(source_id, target_id);
    case StepKind::remove:
      return remove(target_id);
    case StepKind::write_record:
      break;
  }
  return failed(EINVAL, false);
}

std::size_t SimulatedFiles::file_id(const std::string& dos_name) { return entry(dos_name); }

void SimulatedFiles::carry_out(Step& step) {
  switch (step.kind) {
    case StepKind::copy: {
      const std::size_t s = file_id(step.source);
      const std::size_t t = file_id(step.target);
      return tell(step, copy(s, t), s, t);
    }
    case StepKind::move: {
      // The display file is looked at only when there is something to move.
      const std::size_t s = file_id(step.source);
      // Passing s twice is enough, since move returns on the source's state before it looks at the
      // target.
      if (!states_[s].usable || !states_[s].exists) return tell(step, move(s, s), s, s);
      const std::size_t t = file_id(step.target);
      return tell(step, move(s, t), s, t);
    }
    case StepKind::remove: {
      const std::size_t t = file_id(step.target);
      return tell(step, remove(t), t, t);
    }
    case StepKind::write_record:
      break;
  }
  step.result = StepResult::failed;
  step.reason = "not a file step";
}

// The indexes must come from file_id of this object. The step's names are still needed, as the
// reason of a failure is built from them.
void SimulatedFiles::carry_out_at(Step& step, std::size_t source_id, std::size_t target_id) {
  if (step.kind == StepKind::write_record) {
    step.result = StepResult::failed;
    step.reason = "not a file step";
    return;
  }
  tell(step, apply(step.kind, source_id, target_id), source_id, target_id);
}

std::vector<SimulatedFiles::Change> SimulatedFiles::changes() const {
  std::vector<bool> is_source(states_.size(), false);
  for (std::size_t i = 0; i < states_.size(); ++i) {
    const long c = states_[i].content;
    if (c >= 0 && static_cast<std::size_t>(c) != i) is_source[static_cast<std::size_t>(c)] = true;
  }
  std::vector<Change> changes;
  for (std::size_t i = 0; i < states_.size(); ++i) {
    const State& e = states_[i];
    const long first = e.existed ? static_cast<long>(i) : -1;
    if (e.content == first) continue;
    Change c;
    c.target = name(i);
    c.existed = e.existed;
    c.is_source = is_source[i];
    if (e.content >= 0) c.content = std::string(name(static_cast<std::size_t>(e.content)));
    changes.push_back(std::move(c));
  }
  return changes;
}

}  // namespace kelpday
