// The schedule run: walks the data file from its first record to its last
// and carries out, for every record that is due today, its operation on the
// display files.
//
//   kind 1 rotate          alternative next_index (data_path + source_name +
//                          ".C"/".B" + n) copied onto display_path +
//                          display_name + ".CLR"/".BBS"; next_index advances
//                          (back to 0 above 2 or above file_count - 1), the
//                          record is stamped and written back
//   kind 2 move online     prepared ".CLR"/".BBS" moved onto the display files
//   kind 3 copy online     prepared ".CLR"/".BBS" copied onto the display files
//   kind 4 delete offline  the display files deleted
//   any other kind         passed over
// With bbs_only nonzero only the ".BBS" variant is handled, else ".CLR" first.
// File names are plain concatenations of a directory from config, a base
// name without its trailing blanks and an extension.
//
// The run uses config, data_file and current_record, which must be loaded
// and open. The steps go to a ScheduleActions (actions.h): DiskActions for a
// real run, PlanActions for a dry run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/record.h"
#include "engine/actions.h"
#include "platform/clock.h"

namespace kelpday {

// true when the walk reached the end of the data file; false when a copy or
// a record write failed and the run ended there (what it did before stays
// done; last_io_failure() says which file and why).
bool run_schedule(const Clock& clock, ScheduleActions& actions);

// The run of the Rotate command: carried out on the disk; a failure ends the
// program through error_exit with code 2.
void run_schedule(const Clock& clock);

// The operations on the record in current_record; each asks its due rule
// first and does nothing when the record is not due. rotate_record writes the
// rotated record back at index. false: the run must end.
bool rotate_record(std::uint64_t index, const Clock& clock, ScheduleActions& actions);
void move_online(const Clock& clock, ScheduleActions& actions);
bool copy_online(const Clock& clock, ScheduleActions& actions);
void delete_offline(const Clock& clock, ScheduleActions& actions);

// Whether the record in current_record is due by the rule of its kind; false
// for kinds that the run passes over.
bool record_due(const Clock& clock);

// A base name without its trailing blanks.
std::string trimmed_name(const NameField& field);

// The names the operations use for the record in current_record.
std::string prepared_file_name(std::string_view extension);  // in data_path
std::string display_file_name(std::string_view extension);   // in display_path

// next_index after a rotation of a record with that file_count.
std::uint16_t next_alternative(std::uint16_t next_index, std::uint16_t file_count);

}  // namespace kelpday
