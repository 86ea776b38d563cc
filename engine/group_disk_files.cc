#include "engine/group_disk_files.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "engine/file_ops.h"
#include "platform/file_operations.h"
#include "platform/replacement_file.h"

namespace kelpday {
namespace {

// Descriptors left to the rest of the program when temporary files take the
// others.
constexpr rlim_t kSpareDescriptors = 64;

// A failure the model foresees is kept as the file services would keep it
// (last_io_failure), so that a caller that ends the program names it.
void fail(Step& step, IoFailure failure) {
  step.result = StepResult::failed;
  step.reason = failure.message();
  set_io_failure(std::move(failure));
}

void fail(Step& step, const std::string& name, int err, std::string detail = {}) {
  fail(step, IoFailure{name, err, std::move(detail)});
}

// A failure of a call made: the file services have kept it.
void failed_call(Step& step) {
  const IoFailure& f = last_io_failure();
  step.result = StepResult::failed;
  step.reason = f.name.empty() ? std::string("unknown failure") : f.message();
}

bool is_directory(const struct stat& st) { return S_ISDIR(st.st_mode); }

}  // namespace

GroupDiskFiles::GroupDiskFiles(GroupOptions options) : options_(std::move(options)) {
  struct rlimit limit {};
  rlim_t open_files = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    open_files = limit.rlim_cur;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < limit.rlim_max) {
      const rlim_t saved = limit.rlim_cur;
      limit.rlim_cur = limit.rlim_max;
      if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) {
        restore_limit_ = true;
        saved_limit_ = saved;
        open_files = limit.rlim_cur;
      }
    }
  }
  if (open_files == RLIM_INFINITY || open_files > (rlim_t{1} << 20)) open_files = rlim_t{1} << 20;
  max_open_ = open_files > 2 * kSpareDescriptors ? open_files - kSpareDescriptors : open_files / 2;
  if (options_.max_open != 0) max_open_ = std::min(max_open_, options_.max_open);
  if (max_open_ == 0) max_open_ = 1;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  new_file_mode_ = 0666 & ~mask;
}

GroupDiskFiles::~GroupDiskFiles() {
  actions_.clear();  // removes the temporary files
  if (restore_limit_) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      limit.rlim_cur = static_cast<rlim_t>(saved_limit_);
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
  }
}

GroupDiskFiles::Name GroupDiskFiles::resolve(const std::string& dos_name) {
  Name n;
  const auto [dir, leaf] = split_dos_name(dos_name);
  n.dir = &listings_.of(dir);
  const ResolvedPath& where = n.dir->where();
  if (!where.ok) {
    n.unusable = IoFailure{dos_name, where.err, where.error};
    return n;
  }
  const DirectoryListing::Found found = n.dir->find(leaf);
  if (found.what == DirectoryListing::Found::What::ambiguous) {
    n.unusable = IoFailure{dos_name, EINVAL, found.ambiguity};
    return n;
  }
  n.entry = found.name;
  n.host = n.dir->host_of(found.name);
  n.present = found.what == DirectoryListing::Found::What::found;
  return n;
}

GroupDiskFiles::Node& GroupDiskFiles::node(const Name& name) {
  const auto [it, made] = nodes_.try_emplace(name.host);
  Node& n = it->second;
  if (made) {
    n.stat_ok = ::stat(name.host.c_str(), &n.st) == 0;
    n.content = name.host;
  }
  return n;
}

GroupDiskFiles::Action& GroupDiskFiles::note(Action::Kind kind, const std::string& name,
                                             const Name& changed) {
  Action& a = actions_.emplace_back();
  a.kind = kind;
  a.step = staged_;
  a.name = name;
  a.to = changed.host;
  a.dirs[0] = changed.dir;
  return a;
}

void GroupDiskFiles::put(const Name& name, Node node) {
  nodes_[name.host] = std::move(node);
  if (!name.present) name.dir->add(name.entry);
}

void GroupDiskFiles::forget(const Name& name) {
  nodes_.erase(name.host);
  name.dir->remove(name.entry);
}

bool GroupDiskFiles::out_of_room() {
  if (open_temps_ < max_open_) return false;
  wants_commit_ = true;
  return true;
}

void GroupDiskFiles::carry_out(Step& step) {
  wants_commit_ = false;
  room_failure_.clear();
  clear_io_failure();
  switch (step.kind) {
    case StepKind::copy:
      copy(step);
      break;
    case StepKind::move:
      move(step);
      break;
    case StepKind::remove:
      remove(step);
      break;
    case StepKind::write_record:
      fail(step, step.target, EINVAL, "not a file step");
      break;
  }
  if (!wants_commit_) ++staged_;
}

// As try_copy_file: the source is opened, the replacement begun, the bytes
// copied; the replacement then waits for the commit.
void GroupDiskFiles::stage_copy(Step& step, const Name& source, const Name& target) {
  if (out_of_room()) return;
  if (!source.present) return fail(step, step.source, source.dir->missing_error());
  const Node& from = node(source);
  File in;
  if (!in.open_host(step.source, from.content, "rb", from.stat_ok ? &from.st : nullptr) ||
      !in.opened_through_trusted_links()) {
    return failed_call(step);
  }
  if (!target.unusable.name.empty()) return fail(step, target.unusable);
  const Node* replaced = target.present ? &node(target) : nullptr;
  const struct stat* seen = replaced != nullptr && replaced->stat_ok ? &replaced->st : nullptr;
  if (seen != nullptr && is_directory(*seen)) return fail(step, step.target, EISDIR);
  if (seen != nullptr && has_read_only_attribute(*seen)) return fail(step, step.target, EACCES);
  auto temp = std::make_unique<ReplacementFile>();
  if (!temp->begin_at(step.target, target.host, seen)) return failed_call(step);
  CopyReport copied;
  const bool ok = copy_into(in, *temp, &copied);
  step.bytes = copied.bytes;
  if (!ok) {
    const int err = temp->error();
    if ((err == ENOSPC || err == EDQUOT) && !actions_.empty()) {
      // Committing what is staged gives back the space of the files it replaces.
      wants_commit_ = true;
      room_failure_ = last_io_failure().message();
      return;
    }
    return failed_call(step);
  }
  // What the display file is once the temporary file is in its place.
  Node made;
  made.stat_ok = true;
  made.st.st_mode = S_IFREG | ((seen != nullptr ? seen->st_mode : new_file_mode_) & 07777);
  made.st.st_uid = seen != nullptr ? seen->st_uid : ::geteuid();
  made.st.st_gid = seen != nullptr ? seen->st_gid : ::getegid();
  made.st.st_size = static_cast<off_t>(copied.bytes);
  made.content = temp->temp_host_path();
  put(target, std::move(made));
  note(Action::Kind::install, step.target, target).temp = std::move(temp);
  ++open_temps_;
  step.result = StepResult::done;
}

void GroupDiskFiles::copy(Step& step) {
  const Name source = resolve(step.source);
  if (!source.unusable.name.empty()) return fail(step, source.unusable);
  stage_copy(step, source, resolve(step.target));
}

// As move_file: nothing to do without a prepared file; a rename where it can
// be made, else a copy and the removal of the prepared file.
void GroupDiskFiles::move(Step& step) {
  const Name source = resolve(step.source);
  if (!source.unusable.name.empty()) return fail(step, source.unusable);
  Node* from = source.present ? &node(source) : nullptr;
  if (from == nullptr || !from->stat_ok || is_directory(from->st)) {
    step.result = StepResult::nothing_to_do;
    return;
  }
  const Name target = resolve(step.target);
  if (!target.unusable.name.empty()) return fail(step, target.unusable);
  if (!S_ISREG(from->st.st_mode)) {
    return fail(step, step.source, EINVAL, not_regular_reason(from->st.st_mode));
  }
  const Node* to = target.present ? &node(target) : nullptr;
  if (to != nullptr && to->stat_ok && has_read_only_attribute(to->st)) {
    return fail(step, step.target, EACCES);
  }
  // A rename onto the same file does nothing, and succeeds.
  if (source.host == target.host ||
      (to != nullptr && to->stat_ok && from->st.st_ino != 0 && to->st.st_ino == from->st.st_ino &&
       to->st.st_dev == from->st.st_dev)) {
    step.result = StepResult::done;
    return;
  }
  // A rename into a directory that is not there fails before anything else.
  if (!target.dir->exists()) return fail(step, step.source, target.dir->missing_error());
  if (!source.dir->renames_into(*target.dir)) {
    // Across file systems: a copy, and once it is in place the prepared
    // file removed, as far as it can be.
    const bool stays = has_read_only_attribute(from->st) || source.dir->create_error() != 0;
    stage_copy(step, source, target);
    if (step.result != StepResult::done) return;
    note(Action::Kind::remove_quietly, step.source, source);
    if (!stays) forget(source);
    return;
  }
  if (to != nullptr && to->stat_ok && is_directory(to->st)) return fail(step, step.source, EISDIR);
  if (const int err = source.dir->create_error(); err != 0) return fail(step, step.source, err);
  if (const int err = target.dir->create_error(); err != 0) return fail(step, step.source, err);
  Action& a = note(Action::Kind::rename, step.source, target);
  a.other_name = step.target;
  a.from = source.host;
  a.dirs[1] = source.dir;
  Node moved = std::move(*from);
  forget(source);
  put(target, std::move(moved));
  step.result = StepResult::done;
}

// As delete_file: a file that is not there is nothing to do.
void GroupDiskFiles::remove(Step& step) {
  const Name target = resolve(step.target);
  if (!target.unusable.name.empty()) return fail(step, target.unusable);
  if (!target.present) {
    const int err = target.dir->missing_error();
    if (err == ENOENT) {
      step.result = StepResult::nothing_to_do;
      return;
    }
    return fail(step, step.target, err);
  }
  const Node& there = node(target);
  if (there.stat_ok && has_read_only_attribute(there.st)) return fail(step, step.target, EACCES);
  if (there.stat_ok && is_directory(there.st)) return fail(step, step.target, EISDIR);
  if (const int err = target.dir->create_error(); err != 0) return fail(step, step.target, err);
  note(Action::Kind::remove, step.target, target);
  forget(target);
  step.result = StepResult::done;
}

int GroupDiskFiles::perform(Action& a) {
  static constexpr CommitCall kCalls[] = {CommitCall::install, CommitCall::rename,
                                          CommitCall::remove, CommitCall::remove};
  if (options_.fault) {
    if (const int err = options_.fault(kCalls[static_cast<int>(a.kind)], a.name); err != 0) {
      if (a.temp) a.temp->abort();
      return err;
    }
  }
  switch (a.kind) {
    case Action::Kind::install:
      return a.temp->install() ? 0 : a.temp->error();
    case Action::Kind::rename:
      return ::rename(a.from.c_str(), a.to.c_str()) == 0 ? 0 : errno;
    case Action::Kind::remove:
    case Action::Kind::remove_quietly:
      return ::unlink(a.to.c_str()) == 0 ? 0 : errno;
  }
  return EINVAL;
}

StagedFileActions::Commit GroupDiskFiles::commit() {
  Commit c;
  std::size_t end = actions_.size();  // the actions carried out: those before end
  auto failed = [&](std::size_t i, int err) {
    end = i;
    c.failed_at = actions_[i].step;
    IoFailure f{actions_[i].name, err, {}};
    c.reason = f.message();
    set_io_failure(std::move(f));
  };
  // 1. The temporary files flushed, back to back.
  for (std::size_t i = 0; i < actions_.size(); ++i) {
    Action& a = actions_[i];
    if (a.kind != Action::Kind::install) continue;
    int err = options_.fault ? options_.fault(CommitCall::flush, a.name) : 0;
    if (err == 0 && !a.temp->flush()) err = a.temp->error();
    if (err != 0) {
      failed(i, err);
      break;
    }
  }
  // 2. Renamed into place, moved and removed, in the order staged.
  std::vector<DirectoryListing*> changed;
  for (std::size_t i = 0; i < end; ++i) {
    Action& a = actions_[i];
    const int err = perform(a);
    if (err != 0 && a.kind != Action::Kind::remove_quietly) {
      failed(i, err);
      // A rename refused across file systems is a copy step by step.
      c.again = a.kind == Action::Kind::rename && err == EXDEV;
      break;
    }
    for (DirectoryListing* d : a.dirs) {
      if (d != nullptr && std::find(changed.begin(), changed.end(), d) == changed.end()) {
        changed.push_back(d);
      }
    }
  }
  // 3. Each directory that changed flushed once; a failure fails the steps
  // that changed it.
  std::vector<bool> told(staged_, false);
  std::optional<IoFailure> first_unflushed;
  for (DirectoryListing* d : changed) {
    int err = options_.fault ? options_.fault(CommitCall::flush_directory, d->dos_name()) : 0;
    if (err == 0 && !sync_host_dir(d->where().host)) err = errno;
    if (err == 0) continue;
    for (std::size_t i = 0; i < end; ++i) {
      const Action& a = actions_[i];
      if ((a.dirs[0] != d && a.dirs[1] != d) || told[a.step]) continue;
      told[a.step] = true;
      const bool target_dir = a.kind == Action::Kind::rename && a.dirs[0] == d;
      IoFailure f{target_dir ? a.other_name : a.name, err, {}};
      c.unflushed.emplace_back(a.step, f.message());
      if (!first_unflushed) first_unflushed = std::move(f);
    }
  }
  if (first_unflushed && !c.failed_at) set_io_failure(std::move(*first_unflushed));
  actions_.clear();  // removes the temporary files not renamed
  open_temps_ = 0;
  staged_ = 0;
  if (c.failed_at) {
    // The model holds steps that were not carried out.
    nodes_.clear();
    listings_.clear();
  } else {
    for (auto& [host, n] : nodes_) n.content = host;
  }
  return c;
}

}  // namespace kelpday
