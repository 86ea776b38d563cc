#include "manager/schedule_change.h"

#include <string>

#include "common/error.h"
#include "kit/error_popup.h"
#include "platform/dos_path.h"

namespace kelpday {
namespace {

// The popup box holds at most 76 characters of message.
constexpr std::size_t kPopupWidth = 76;

}  // namespace

const char* const kRecordChanged = "Record changed meanwhile: pick it again";

ScheduleChange::ScheduleChange(Scope scope) {
  if (lock_.acquire(kManagerLockWait) != ScheduleLock::Status::held) {
    std::string text = lock_.message();
    if (!text.empty()) text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (text.size() > kPopupWidth) text.resize(kPopupWidth);
    kit::error_popup(text);
    return;
  }
  // Without its data file the manager cannot go on: fatal error 2, as when
  // the file cannot be reopened after an Add or a pack.
  if (scope == Scope::data_file && !data_file_current()) error_exit(2, data_file.failure());
  ok_ = true;
}

bool data_file_current() {
  const ResolvedPath where = resolve_dos_path(kDataFileName);
  // An open handle is not enough: after a pack it still refers to the old file, so the path is
  // compared too.
  if (data_file.is_open() && where.ok && data_file.is_file_at(where.host)) return true;
  return data_file_open_update();
}

// Ignores the rotation fields, so a record rotated in the meantime still matches.
bool same_entry(const ScheduleRecord& a, const ScheduleRecord& b) {
  return a.kind == b.kind && name_text(a.display_name) == name_text(b.display_name) &&
         name_text(a.source_name) == name_text(b.source_name);
}

ScheduleRecord merge_edit(const ScheduleRecord& before, const ScheduleRecord& edited,
                          const ScheduleRecord& now) {
  ScheduleRecord merged = now;
  // Compares the form's value with the one it started from, not with now. A field without a line
  // below would keep now's value and lose the form's change.
  auto take = [](auto& into, const auto& was, const auto& is) {
    if (is != was) into = is;
  };
  take(merged.display_name, before.display_name, edited.display_name);
  take(merged.source_name, before.source_name, edited.source_name);
  take(merged.kind, before.kind, edited.kind);
  take(merged.rotation_mode, before.rotation_mode, edited.rotation_mode);
  take(merged.rotation_arg, before.rotation_arg, edited.rotation_arg);
  take(merged.last_run_or_month, before.last_run_or_month, edited.last_run_or_month);
  take(merged.day, before.day, edited.day);
  take(merged.bbs_only, before.bbs_only, edited.bbs_only);
  take(merged.file_count, before.file_count, edited.file_count);
  take(merged.next_index, before.next_index, edited.next_index);
  return merged;
}

}  // namespace kelpday
