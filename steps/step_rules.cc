#include "steps/step_rules.h"

namespace kelpday {
namespace {

Ruling failed(bool on_target, int err) {
  Ruling r;
  r.is = Ruling::Is::failed;
  r.on_target = on_target;
  r.err = err;
  return r;
}

Ruling unusable(bool on_target) { return failed(on_target, 0); }

Ruling is(Ruling::Is what) {
  Ruling r;
  r.is = what;
  return r;
}

// What is there under a name, as far as it could be looked at.
bool directory_there(const NameView& n) { return n.present && n.looked_at && n.is_directory; }
bool read_only_there(const NameView& n) { return n.present && n.looked_at && n.read_only; }

}  // namespace

Ruling copy_source_rule(const NameView& source) {
  if (!source.usable) return unusable(false);
  if (!source.present) return failed(false, source.missing_error);
  if (directory_there(source)) return failed(false, EISDIR);
  return {};
}

Ruling copy_target_rule(const NameView& target) {
  if (!target.usable) return unusable(true);
  if (directory_there(target)) return failed(true, EISDIR);
  if (read_only_there(target)) return failed(true, EACCES);
  if (target.create_error != 0) return failed(true, target.create_error);
  return {};
}

Ruling copy_rule(const NameView& source, const NameView& target) {
  const Ruling from = copy_source_rule(source);
  return from.is != Ruling::Is::made ? from : copy_target_rule(target);
}

Ruling move_source_rule(const NameView& source) {
  if (!source.usable) return unusable(false);
  if (!source.present || !source.looked_at || source.is_directory) {
    return is(Ruling::Is::nothing_to_do);
  }
  return {};
}

Ruling move_rule(const NameView& source, const NameView& target, bool same_file, bool renames) {
  if (const Ruling from = move_source_rule(source); from.is != Ruling::Is::made) return from;
  if (!target.usable) return unusable(true);
  if (!source.is_regular) {
    Ruling r = failed(false, EINVAL);
    r.not_regular = true;
    return r;
  }
  if (read_only_there(target)) return failed(true, EACCES);
  // A rename onto the same file does nothing, and succeeds.
  if (same_file) return {};
  // A rename into a directory that is not there fails before anything else.
  if (target.dir_missing != 0) return failed(false, target.dir_missing);
  if (!renames) return is(Ruling::Is::copied);
  if (directory_there(target)) return failed(false, EISDIR);
  if (source.create_error != 0) return failed(false, source.create_error);
  if (target.create_error != 0) return failed(false, target.create_error);
  return {};
}

Ruling remove_rule(const NameView& target) {
  if (!target.usable) return unusable(true);
  if (!target.present) {
    if (target.missing_error == ENOENT) return is(Ruling::Is::nothing_to_do);
    return failed(true, target.missing_error);
  }
  if (read_only_there(target)) return failed(true, EACCES);
  if (directory_there(target)) return failed(true, EISDIR);
  if (target.create_error != 0) return failed(true, target.create_error);
  return {};
}

}  // namespace kelpday
