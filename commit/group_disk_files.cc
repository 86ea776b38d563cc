#include "commit/group_disk_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "commit/file_ops.h"
#include "commit/file_system_sync.h"
#include "platform/file_operations.h"
#include "platform/replacement_file.h"
#include "platform/stale_replacements.h"
#include "steps/step_rules.h"

namespace kelpday {
namespace {

// Descriptors left to the rest of the program when temporary files take the
// others.
constexpr rlim_t kSpareDescriptors = 64;

// A failure the model foresees, told as the file services would tell it.
void fail(Step& step, const IoFailure& failure) {
  step.result = StepResult::failed;
  step.reason = failure.message();
}

void fail(Step& step, const std::string& name, int err, std::string detail = {}) {
  fail(step, IoFailure{name, err, std::move(detail)});
}

// A failure of a call made, as the file services returned it.
void failed_call(Step& step, const IoFailure& failure) {
  step.result = StepResult::failed;
  step.reason = failure.message();
}

bool is_descriptor_shortage(int err) { return err == EMFILE || err == ENFILE; }

}  // namespace

GroupDiskFiles::GroupDiskFiles(GroupOptions options)
    : options_(std::move(options)), listings_(options_.directories) {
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
  new_file_mode_ = new_file_mode();
}

GroupDiskFiles::~GroupDiskFiles() {
  actions_.clear();  // removes the temporary files
  close_syncs();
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
  n.listed_regular = n.present && found.regular;
  return n;
}

NameView GroupDiskFiles::view(const Name& name, const Node* node) {
  NameView v;
  v.usable = name.unusable.name.empty();
  if (!v.usable) return v;
  v.present = name.present;
  v.missing_error = name.dir->missing_error();
  v.dir_missing = name.dir->exists() ? 0 : name.dir->missing_error();
  v.create_error = name.dir->create_error();
  if (node != nullptr) {
    v.looked_at = node->stat_ok;
    v.is_directory = node->stat_ok && S_ISDIR(node->st.st_mode);
    v.is_regular = node->stat_ok && S_ISREG(node->st.st_mode);
    v.read_only = node->stat_ok && has_read_only_attribute(node->st);
  }
  return v;
}

bool GroupDiskFiles::refused(Step& step, const Ruling& ruling, const Name& source,
                             const Name& target, const Node* from) {
  switch (ruling.is) {
    case Ruling::Is::made:
    case Ruling::Is::copied:
      return false;
    case Ruling::Is::nothing_to_do:
      step.result = StepResult::nothing_to_do;
      return true;
    case Ruling::Is::failed:
      break;
  }
  if (ruling.err == 0) {
    fail(step, ruling.on_target ? target.unusable : source.unusable);
  } else {
    std::string detail;
    if (ruling.not_regular && from != nullptr) detail = not_regular_reason(from->st.st_mode);
    fail(step, ruling.on_target ? step.target : step.source, ruling.err, std::move(detail));
  }
  return true;
}

GroupDiskFiles::Node& GroupDiskFiles::node(const Name& name) {
  const auto [it, made] = nodes_.try_emplace(name.host);
  Node& n = it->second;
  if (made) {
    n.stat_ok = ::fstatat(name.dir->fd(), name.entry.c_str(), &n.st, 0) == 0;
    n.content = name.dir->at(name.entry);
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
  a.to_at = changed.dir->at(changed.entry);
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

bool GroupDiskFiles::out_of_descriptors(int err) {
  if (!is_descriptor_shortage(err) || actions_.empty()) return false;
  // The temporary files open now are as many as fit beside the source being
  // read and the directories' descriptors: one fewer from now on.
  max_open_ = open_temps_ > 1 ? open_temps_ - 1 : 1;
  wants_commit_ = true;
  room_failure_.clear();
  return true;
}

bool GroupDiskFiles::give_back_descriptors(int err) {
  if (!is_descriptor_shortage(err) || !actions_.empty()) return false;
  // One file at a time, and not even a directory's descriptor beside it:
  // from now on the temporary files get an fsync each.
  no_directory_descriptors_ = true;
  bool closed = false;
  for (DirSync& d : syncs_) {
    if (d.fd < 0) continue;
    ::close(d.fd);
    d.fd = -1;
    d.sound = false;
    closed = true;
  }
  return closed;
}

std::optional<std::size_t> GroupDiskFiles::sync_of(DirectoryListing* dir) {
  for (std::size_t i = 0; i < syncs_.size(); ++i) {
    if (syncs_[i].dir == dir) return i;
  }
  DirSync d;
  d.dir = dir;
  if (!no_directory_descriptors_) {
    d.fd = ::openat(dir->fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Short of descriptors: a commit gives them back; with nothing staged
    // the files of this directory get an fsync each.
    if (d.fd < 0 && is_descriptor_shortage(errno) && !actions_.empty()) return std::nullopt;
  }
  struct stat st {};
  if (d.fd >= 0 && ::fstat(d.fd, &st) == 0) {
    d.dev = st.st_dev;
    d.sound = syncfs_is_sound(d.fd);
  }
  syncs_.push_back(d);
  return syncs_.size() - 1;
}

void GroupDiskFiles::close_syncs() {
  for (DirSync& d : syncs_) {
    if (d.fd >= 0) ::close(d.fd);
  }
  syncs_.clear();
}

void GroupDiskFiles::sync_file_systems() {
  for (std::size_t i = 0; i < syncs_.size(); ++i) {
    DirSync& d = syncs_[i];
    if (d.fd < 0 || !d.sound) continue;
    bool first = true;  // the first directory of its file system makes the call
    for (std::size_t k = 0; k < i && first; ++k) {
      first = !(syncs_[k].fd >= 0 && syncs_[k].sound && syncs_[k].dev == d.dev);
    }
    if (!first) continue;
    int err = options_.fault ? options_.fault(CommitCall::flush_file_system, d.dir->dos_name()) : 0;
    if (err == 0 && ::syncfs(d.fd) != 0) err = errno;
    if (err != 0) {
      d.sync_error = err;
      continue;
    }
    for (DirSync& same : syncs_) {
      if (same.fd >= 0 && same.sound && same.dev == d.dev) same.synced = true;
    }
  }
}

void GroupDiskFiles::carry_out(Step& step) {
  wants_commit_ = false;
  room_failure_.clear();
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
  // A name the model does not hold yet that the directory listed as a
  // regular file is opened without a look first (no device or FIFO is
  // opened for it); what the open's fstat shows is then the model's.
  const bool usable = source.unusable.name.empty();
  const bool unseen = usable && source.listed_regular && !nodes_.contains(source.host);
  const Node* from = usable && source.present && !unseen ? &node(source) : nullptr;
  if (refused(step, copy_source_rule(view(source, from)), source, target, from)) return;
  if (out_of_room()) return;
  struct stat listed {};
  listed.st_mode = S_IFREG;
  File in;
  const auto open_source = [&] {
    // As root, a prepared file reached through a link planted by another
    // user is not copied.
    const struct stat* seen = from == nullptr ? &listed : from->stat_ok ? &from->st : nullptr;
    return in.open_at(step.source, from == nullptr ? source.dir->at(source.entry) : from->content,
                      source.host, "rb", seen, File::Links::trusted);
  };
  if (!open_source()) {
    if (out_of_descriptors(in.error())) return;
    if (!give_back_descriptors(in.error()) || !open_source())
      return failed_call(step, in.failure());
  }
  if (unseen) {
    Node& n = nodes_[source.host];
    n.stat_ok = true;
    n.st = in.opened_status();
    n.content = source.dir->at(source.entry);
  }
  const Node* replaced = target.unusable.name.empty() && target.present ? &node(target) : nullptr;
  if (refused(step, copy_target_rule(view(target, replaced)), source, target, nullptr)) return;
  const struct stat* seen = replaced != nullptr && replaced->stat_ok ? &replaced->st : nullptr;
  // The directory's descriptor is opened before the temporary file is made.
  const std::optional<std::size_t> sync = sync_of(target.dir);
  if (!sync) {
    out_of_descriptors(EMFILE);
    return;
  }
  auto temp = std::make_unique<ReplacementFile>();
  ReplacementFile::MadeHere* made_here = &syncs_[*sync].made;
  const AtName place = target.dir->at(target.entry);
  if (!temp->begin_in(step.target, place, target.host, seen, made_here)) {
    if (out_of_descriptors(temp->error())) return;
    if (!give_back_descriptors(temp->error()) ||
        !temp->begin_in(step.target, place, target.host, seen, made_here)) {
      return failed_call(step, temp->failure());
    }
  }
  CopyReport copied;
  const int refused_write = options_.fault ? options_.fault(CommitCall::write, step.target) : 0;
  const IoResult<> ok = refused_write != 0 ? IoResult<>(IoFailure{step.target, refused_write, {}})
                                           : copy_into(in, *temp, &copied);
  step.bytes = copied.bytes;
  if (!ok) {
    const int err = refused_write != 0 ? refused_write : temp->error();
    if ((err == ENOSPC || err == EDQUOT) && !actions_.empty()) {
      // Committing what is staged gives back the space of the files it replaces.
      wants_commit_ = true;
      room_failure_ = ok.failure().message();
      return;
    }
    return failed_call(step, ok.failure());
  }
  // The file it replaces as the listing saw it (before the model holds the
  // new one in its place): its rename is told without a look at the
  // temporary.
  ChangeWitness::Kind witness = ChangeWitness::Kind::unknown;
  std::uint64_t old_dev = 0, old_ino = 0;
  if (replaced == nullptr) {
    witness = ChangeWitness::Kind::present;
  } else if (seen != nullptr && seen->st_ino != 0) {
    witness = ChangeWitness::Kind::replaced;
    old_dev = static_cast<std::uint64_t>(seen->st_dev);
    old_ino = static_cast<std::uint64_t>(seen->st_ino);
  }
  // What the display file is once the temporary file is in its place.
  Node made;
  made.stat_ok = true;
  made.st.st_mode = S_IFREG | ((seen != nullptr ? seen->st_mode : new_file_mode_) & 07777);
  made.st.st_uid = seen != nullptr ? seen->st_uid : effective_uid();
  made.st.st_gid = seen != nullptr ? seen->st_gid : effective_gid();
  made.st.st_size = static_cast<off_t>(copied.bytes);
  made.content = temp->temp_place();
  put(target, std::move(made));
  Action& a = note(Action::Kind::install, step.target, target);
  a.temp = std::move(temp);
  a.sync = *sync;
  a.witness = witness;
  a.dev = old_dev;
  a.ino = old_ino;
  if (syncs_[*sync].first_file.empty()) syncs_[*sync].first_file = step.target;
  ++open_temps_;
  step.result = StepResult::done;
}

void GroupDiskFiles::copy(Step& step) {
  const Name source = resolve(step.source);
  // The target's directory is read for a source that can be used.
  stage_copy(step, source, source.unusable.name.empty() ? resolve(step.target) : Name{});
}

// As move_file: nothing to do without a prepared file; a rename where it can
// be made, else a copy and the removal of the prepared file.
void GroupDiskFiles::move(Step& step) {
  const Name source = resolve(step.source);
  Node* from = source.unusable.name.empty() && source.present ? &node(source) : nullptr;
  const NameView from_view = view(source, from);
  // The display file is looked at only when there is something to move.
  if (refused(step, move_source_rule(from_view), source, Name{}, from)) return;
  const Name target = resolve(step.target);
  const Node* to = target.unusable.name.empty() && target.present ? &node(target) : nullptr;
  const bool same_file = source.host == target.host ||
                         (to != nullptr && to->stat_ok && from->st.st_ino != 0 &&
                          to->st.st_ino == from->st.st_ino && to->st.st_dev == from->st.st_dev);
  const bool renames = target.unusable.name.empty() && source.dir->renames_into(*target.dir) &&
                       std::find(refused_renames_.begin(), refused_renames_.end(),
                                 std::pair(source.dir->where().host, target.dir->where().host)) ==
                           refused_renames_.end();
  const Ruling ruling = move_rule(from_view, view(target, to), same_file, renames);
  if (refused(step, ruling, source, target, from)) return;
  if (same_file) {
    step.result = StepResult::done;
    return;
  }
  if (ruling.is == Ruling::Is::copied) {
    // Across file systems: a copy, and once it is in place the prepared
    // file removed, as far as it can be: a read-only one, which a removal
    // refuses (delete_file), or one in a directory that takes no removal
    // stays.
    const bool stays = has_read_only_attribute(from->st) || source.dir->create_error() != 0;
    stage_copy(step, source, target);
    if (step.result != StepResult::done || stays) return;
    note(Action::Kind::remove_quietly, step.source, source);
    forget(source);
    return;
  }
  Action& a = note(Action::Kind::rename, step.source, target);
  a.other_name = step.target;
  a.from = source.host;
  a.from_at = source.dir->at(source.entry);
  if (from->stat_ok) {
    a.dev = static_cast<std::uint64_t>(from->st.st_dev);
    a.ino = static_cast<std::uint64_t>(from->st.st_ino);
  }
  a.dirs[1] = source.dir;
  Node moved = std::move(*from);
  forget(source);
  put(target, std::move(moved));
  step.result = StepResult::done;
}

// As delete_file: a file that is not there is nothing to do.
void GroupDiskFiles::remove(Step& step) {
  const Name target = resolve(step.target);
  const Node* there = target.unusable.name.empty() && target.present ? &node(target) : nullptr;
  if (refused(step, remove_rule(view(target, there)), Name{}, target, nullptr)) return;
  note(Action::Kind::remove, step.target, target);
  forget(target);
  step.result = StepResult::done;
}

ChangeWitness GroupDiskFiles::witness(std::size_t n) const {
  ChangeWitness w;  // a step without an action changes nothing (a move onto itself)
  // Actions are noted in the order of their steps.
  auto it = std::lower_bound(actions_.begin(), actions_.end(), n,
                             [](const Action& a, std::size_t step) { return a.step < step; });
  for (; it != actions_.end() && it->step == n; ++it) {
    const Action& a = *it;
    switch (a.kind) {
      case Action::Kind::install:
        w.path = a.to;
        if (a.witness != ChangeWitness::Kind::unknown) {
          w.kind = a.witness;
          w.dev = a.dev;
          w.ino = a.ino;
        } else if (a.temp && a.temp->identity(w.dev, w.ino)) {
          w.kind = ChangeWitness::Kind::inode;
        } else {
          w.kind = ChangeWitness::Kind::unknown;
        }
        return w;
      case Action::Kind::rename:
        w.kind = a.ino != 0 ? ChangeWitness::Kind::inode : ChangeWitness::Kind::unknown;
        w.dev = a.dev;
        w.ino = a.ino;
        w.path = a.to;
        return w;
      case Action::Kind::remove:
        w.kind = ChangeWitness::Kind::absent;
        w.path = a.to;
        return w;
      case Action::Kind::remove_quietly:
        break;
    }
  }
  return w;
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
      return ::renameat(a.from_at.dir, a.from_at.name.c_str(), a.to_at.dir, a.to_at.name.c_str()) ==
                     0
                 ? 0
                 : errno;
    case Action::Kind::remove:
    case Action::Kind::remove_quietly:
      return ::unlinkat(a.to_at.dir, a.to_at.name.c_str(), 0) == 0 ? 0 : errno;
  }
  return EINVAL;
}

StagedFileActions::Commit GroupDiskFiles::commit() {
  Commit c;
  std::size_t end = actions_.size();  // the actions carried out: those before end
  auto failed = [&](std::size_t i, int err) {
    end = i;
    c.failed_at = actions_[i].step;
    c.reason = IoFailure{actions_[i].name, err, {}}.message();
  };
  // 1. The temporary files made durable: one syncfs for each file system
  // where it is sound; an fsync of each file elsewhere, and on a file system
  // whose syncfs failed (maybe for another program's file). The set-user-ID
  // and set-group-ID bits that writing them cleared are back before that
  // flush, so that it makes them durable too.
  for (std::size_t i = 0; i < end; ++i) {
    Action& a = actions_[i];
    if (a.kind != Action::Kind::install || a.temp->restore_set_id_bits()) continue;
    failed(i, a.temp->error());
    break;
  }
  sync_file_systems();
  for (std::size_t i = 0; i < end; ++i) {
    Action& a = actions_[i];
    if (a.kind != Action::Kind::install || syncs_[a.sync].synced) continue;
    int err = options_.fault ? options_.fault(CommitCall::flush, a.name) : 0;
    if (err == 0 && !a.temp->flush()) err = a.temp->error();
    if (err != 0) {
      failed(i, err);
      break;
    }
  }
  // A file system whose flush failed while each of its files' own flushes
  // succeeded (the failure may have been another program's): told, since
  // a write-back failed there.
  for (const DirSync& d : syncs_) {
    if (d.sync_error == 0 || c.failed_at) continue;
    c.warnings.push_back(IoFailure{d.first_file, d.sync_error, {}}.message() +
                         " (the flush of its whole file system); its new files were then "
                         "flushed one by one");
  }
  // 2. Renamed into place, moved and removed, in the order staged.
  std::vector<DirectoryListing*> changed;
  for (std::size_t i = 0; i < end; ++i) {
    Action& a = actions_[i];
    const int err = perform(a);
    if (err != 0 && a.kind != Action::Kind::remove_quietly) {
      failed(i, err);
      // A rename refused across file systems is staged again as a copy.
      c.again = a.kind == Action::Kind::rename && err == EXDEV;
      if (c.again) refused_renames_.emplace_back(a.dirs[1]->where().host, a.dirs[0]->where().host);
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
  for (DirectoryListing* d : changed) {
    int err = options_.fault ? options_.fault(CommitCall::flush_directory, d->dos_name()) : 0;
    if (err == 0) {
      const auto open = std::find_if(syncs_.begin(), syncs_.end(),
                                     [d](const DirSync& s) { return s.dir == d && s.fd >= 0; });
      const bool ok = open != syncs_.end() ? ::fsync(open->fd) == 0 : sync_dir_at(d->fd(), ".");
      if (!ok) err = errno;
    }
    if (err == 0) continue;
    for (std::size_t i = 0; i < end; ++i) {
      const Action& a = actions_[i];
      if ((a.dirs[0] != d && a.dirs[1] != d) || told[a.step]) continue;
      told[a.step] = true;
      const bool target_dir = a.kind == Action::Kind::rename && a.dirs[0] == d;
      c.unflushed.emplace_back(a.step,
                               IoFailure{target_dir ? a.other_name : a.name, err, {}}.message());
    }
  }
  actions_.clear();  // removes the temporary files not renamed
  close_syncs();
  open_temps_ = 0;
  staged_ = 0;
  if (c.failed_at) {
    // The model holds steps that were not carried out.
    nodes_.clear();
    listings_.clear();
  } else {
    // The disk is now what the model held: a name staged again is looked
    // at again, and the model stays as small as one commit's files.
    nodes_.clear();
  }
  return c;
}

void GroupDiskFiles::abandon() {
  actions_.clear();  // removes the temporary files
  close_syncs();
  open_temps_ = 0;
  staged_ = 0;
  wants_commit_ = false;
  room_failure_.clear();
  // The model holds steps that are not carried out.
  nodes_.clear();
  listings_.clear();
}

void remove_stale_temporaries(const RunSettings& settings) {
  if (const auto display = settings.held ? settings.held->find(settings.display_path) : nullptr) {
    (void)remove_stale_replacements(*display);
  } else {
    (void)remove_stale_replacements(settings.display_path);
  }
  (void)remove_stale_replacements(".");
}

}  // namespace kelpday
