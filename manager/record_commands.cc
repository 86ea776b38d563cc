#include "manager/record_commands.h"

#include <cstdio>
#include <string>

#include "common/dos_record_limit.h"
#include "common/error.h"
#include "common/left_records.h"
#include "common/record.h"
#include "kit/error_popup.h"
#include "kit/picklist.h"
#include "kit/question_popup.h"
#include "kit/window.h"
#include "manager/record_forms.h"
#include "manager/record_picker.h"
#include "manager/record_summary.h"
#include "manager/schedule_change.h"

namespace kelpday {
namespace {

// A write or read of the data file that failed is said so: the sysop must
// not take the record for stored or deleted.
constexpr const char* kWriteFailed = "Error writing KELPDAY.DAT";
constexpr const char* kReadFailed = kDataReadFailed;

// Writes current_record at an index and flushes it to the disk: a change is
// stored only when it is there. 0 success, 1 failure.
int record_store(std::uint64_t index) {
  if (record_write(index) != 0) return 1;
  return data_file.sync() ? 0 : 1;
}

// The record panel of Edit, open while Edit runs.
kit::WindowHandle record_panel = 0;

// Reads a record and writes its summary into the record panel, leaving the
// current window as it was. Returns record_read's result; on a failed read
// the summary shows what current_record holds.
int record_summary_display(std::uint64_t index) {
  const kit::WindowHandle previous = kit::window_current();
  kit::window_activate(record_panel);
  kit::window_clear(0x71);
  const int result = record_read(index);
  kit::window_puts(record_summary(current_record));
  kit::window_activate(previous);
  return result;
}

// Stores an Edit under the lock: the fields the form changed, over the
// record as the file holds it now. false when nothing was stored (the popup
// said why).
bool store_edit(std::uint64_t index, const ScheduleRecord& before, ScheduleRecord edited) {
  const ScheduleChange change;
  if (!change.ok()) return false;
  if (record_read(index) != 0) {
    kit::error_popup(kReadFailed);
    return false;
  }
  if (!same_entry(current_record, before)) {
    kit::error_popup(kRecordChanged);
    return false;
  }
  const ScheduleRecord found = current_record;
  current_record = merge_edit(before, edited, current_record);
  if (record_store(index) != 0) {
    kit::error_popup(kWriteFailed);
    return false;
  }
  keep_left_record(index, &found, current_record);
  return true;
}

}  // namespace

void add_command() {
  if (kit::window_open(9, 28, 11, 50, 2, 0x71, 0x70) == 0) error_exit(3);
  kit::window_shadow();
  kit::window_puts(" Enter Record Type");
  const int chosen = kit::pick_list({.top = 12,
                                     .left = 35,
                                     .bottom = 17,
                                     .right = -1,
                                     .border = 2,
                                     .border_attr = 0x71,
                                     .attr = 0x70,
                                     .bar_attr = 0x07,
                                     .entries = {"Rotate", "Move", "Copy", "Delete"},
                                     .start = 1,
                                     .open_action = [] { kit::window_shadow(); }});
  if (chosen < 0) {
    kit::window_close();
    return;
  }
  // A new record starts from nothing: it carries no field of the record
  // read last.
  current_record = ScheduleRecord{};
  current_record.kind = static_cast<std::uint16_t>(chosen + 1);
  kit::window_close();

  run_record_form(current_record.kind, FormMode::kAdd);
  if (form_cancelled) return;

  const ScheduleRecord added = current_record;
  const ScheduleChange change;
  if (!change.ok()) return;
  current_record = added;
  // Appended after the last whole record of the file as it is now, over an
  // incomplete tail; a failed append leaves the file as long as it was.
  // The new record is flushed before Add says it is stored.
  bool stored = record_append().ok() && data_file.sync();
  // Closing and reopening puts the new length in the directory entry.
  stored = data_file.close() && stored;
  if (!data_file_open_update()) error_exit(2, data_file.failure());
  if (!stored) {
    kit::error_popup(kWriteFailed);
    return;
  }
  keep_left_record(record_count() - 1, nullptr, added);
  // Past 1,928 records the DOS programs cannot share the schedule.
  if (const std::string warning = dos_record_limit_popup(record_count()); !warning.empty()) {
    kit::error_popup(warning);
  }
}

void edit_command() {
  if (!data_file_current()) error_exit(2, data_file.failure());
  record_panel = kit::window_open(6, 18, 14, 60, 2, 0x74, 0x71);
  if (record_panel == 0) error_exit(3);
  kit::window_shadow();
  for (;;) {
    record_picker();
    if (picked_index < 0) break;
    const auto index = static_cast<std::uint64_t>(picked_index);
    if (record_summary_display(index) != 0) {
      // The buffer holds another record: a form on it would write that
      // record over this one.
      kit::error_popup(kReadFailed);
      continue;
    }
    const ScheduleRecord before = current_record;
    if (!run_record_form(current_record.kind, FormMode::kEdit)) continue;
    if (form_cancelled) continue;
    set_name_text(current_record.display_name, edited_name(name_text(current_record.display_name)));
    set_name_text(current_record.source_name, edited_name(name_text(current_record.source_name)));
    if (!store_edit(index, before, current_record)) continue;
    record_summary_display(index);
  }
  kit::window_activate(record_panel);
  kit::window_close();
  record_panel = 0;
}

std::string delete_question(std::uint64_t index, const ScheduleRecord& record) {
  char number[24];
  std::snprintf(number, sizeof number, "%3.3llu", static_cast<unsigned long long>(index));
  std::string name = name_text(record.display_name);
  name.erase(name.find_last_not_of(' ') + 1);
  return "Delete record " + std::string(number) + " " + name + "? (Y/N)";
}

void delete_command() {
  if (!data_file_current()) error_exit(2, data_file.failure());
  record_picker();
  if (picked_index < 0) return;
  const auto index = static_cast<std::uint64_t>(picked_index);
  if (record_read(index) != 0) {
    kit::error_popup(kReadFailed);
    return;
  }
  const ScheduleRecord picked = current_record;
  // Asked before the lock is taken: the schedule is not held while the
  // sysop thinks.
  if (!kit::question_popup(delete_question(index, picked))) return;
  const ScheduleChange change;
  if (!change.ok()) return;
  // The record at the index may have gone (a pack) since it was picked.
  if (record_read(index) != 0) {
    kit::error_popup(kReadFailed);
    return;
  }
  if (!same_entry(current_record, picked)) {
    kit::error_popup(kRecordChanged);
    return;
  }
  const ScheduleRecord found = current_record;
  current_record.kind = 0;
  set_name_text(current_record.display_name, "deleted");
  if (record_store(index) != 0) {
    kit::error_popup(kWriteFailed);
    return;
  }
  keep_left_record(index, &found, current_record);
}

}  // namespace kelpday
