/*
 * Walks the data file and turns each due record into file steps, which a ScheduleActions carries
 * out or plans. record_read loads a record into the shared current_record, and the name builders
 * and perform functions work from it, so it must be loaded before they are called. The perform
 * functions do not ask whether the record is due; their callers ask first. A failed copy or record
 * write comes back as false and ends the walk.
 */
#include "engine/schedule_run.h"

#include <span>

#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "engine/disk_actions.h"
#include "engine/due_rules.h"

namespace kelpday {
namespace {

// A display-file variant of a record.
struct Variant {
  const char* extension;    // of the display and the dated prepared files
  const char* alternative;  // of the numbered alternatives, before the number
};
constexpr Variant kVariants[] = {{".CLR", ".C"}, {".BBS", ".B"}};

// The variants the record in current_record handles, in order: ".CLR"
// (unless bbs_only), then ".BBS".
std::span<const Variant> handled_variants() {
  // Relies on ".BBS" being the last entry of kVariants: a nonzero bbs_only skips the first.
  return std::span(kVariants).subspan(current_record.bbs_only == 0 ? 0 : 1);
}

// The record advances only after all copies have succeeded, so a failed copy leaves the stored
// next_index on the same alternative for the next run. With next_index 1 and file_count 3, ".C1"
// and ".B1" are copied and 2 is stored.
bool perform_rotation(std::uint64_t index, const Clock& clock, ScheduleActions& actions) {
  const std::string n = std::to_string(current_record.next_index);
  for (const Variant& v : handled_variants()) {
    if (!actions.copy(prepared_file_name(v.alternative + n), display_file_name(v.extension))) {
      return false;
    }
  }
  current_record.next_index = next_alternative(current_record.next_index, current_record.file_count);
  stamp_rotation(clock);
  return actions.write_record(index);
}

void perform_move(ScheduleActions& actions) {
  // The results of the moves are not passed on: a refused move does not end the run.
  for (const Variant& v : handled_variants()) {
    actions.move(prepared_file_name(v.extension), display_file_name(v.extension));
  }
}

bool perform_copy(ScheduleActions& actions) {
  for (const Variant& v : handled_variants()) {
    if (!actions.copy(prepared_file_name(v.extension), display_file_name(v.extension))) return false;
  }
  return true;
}

void perform_delete(ScheduleActions& actions) {
  for (const Variant& v : handled_variants()) actions.remove(display_file_name(v.extension));
}

}  // namespace

std::string trimmed_name(const NameField& field) {
  std::string name = name_text(field);
  // For a name of blanks alone the search gives npos, and npos + 1 is 0, so the whole name is
  // erased.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

std::string prepared_file_name(std::string_view extension) {
  return path_text(config.data_path) + trimmed_name(current_record.source_name) + std::string(extension);
}

std::string display_file_name(std::string_view extension) {
  return path_text(config.display_path) + trimmed_name(current_record.display_name) +
         std::string(extension);
}

std::uint16_t next_alternative(std::uint16_t next_index, std::uint16_t file_count) {
  // Both sums are cut to 16 bits: 65535 + 1 becomes 0, and a file_count of 0 makes last 65535,
  // which leaves 2 as the sole limit.
  const auto next = static_cast<std::uint16_t>(next_index + 1);
  const auto last = static_cast<std::uint16_t>(file_count - 1);
  return next > 2 || next > last ? 0 : next;
}

bool record_due(const Clock& clock) {
  switch (current_record.kind) {
    case 1:
      return rotation_due(clock);
    case 2:
    case 3:
    case 4:
      return date_due(clock);
    default:
      return false;
  }
}

bool rotate_record(std::uint64_t index, const Clock& clock, ScheduleActions& actions) {
  return !rotation_due(clock) || perform_rotation(index, clock, actions);
}

void move_online(const Clock& clock, ScheduleActions& actions) {
  if (date_due(clock)) perform_move(actions);
}

bool copy_online(const Clock& clock, ScheduleActions& actions) {
  return !date_due(clock) || perform_copy(actions);
}

void delete_offline(const Clock& clock, ScheduleActions& actions) {
  if (date_due(clock)) perform_delete(actions);
}

bool run_schedule(const Clock& clock, ScheduleActions& actions) {
  for (std::uint64_t index = 0; record_read(index) == 0; ++index) {
    // The due rule is asked once per record; the operation follows from it.
    const bool due = record_due(clock);
    if (actions.observer() != nullptr) actions.observer()->record(index, current_record, due);
    if (!due) continue;
    bool go_on = true;
    // Calls the perform functions, not the public operations, which would ask the clock a second
    // time and could get another day after midnight.
    switch (current_record.kind) {
      case 1:
        go_on = perform_rotation(index, clock, actions);
        break;
      case 2:
        perform_move(actions);
        break;
      case 3:
        go_on = perform_copy(actions);
        break;
      case 4:
        perform_delete(actions);
        break;
    }
    if (!go_on) return false;
  }
  return true;
}

void run_schedule(const Clock& clock) {
  DiskActions actions;
  if (!run_schedule(clock, actions)) error_exit(2);
}

}  // namespace kelpday
