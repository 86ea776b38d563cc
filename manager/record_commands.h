// The record commands of the Data menu: View, Edit, Print, Add and Delete.
//
// Each is a menu action, called without arguments. They work on the open
// data_file through record_read/record_write and current_record, run the
// record forms to fill the buffer, and draw into the kit's screen.
#pragma once

#include <cstdint>
#include <string>

#include "common/record.h"

namespace kelpday {

// Shows the records one at a time; Grey +/- (also PgDn/PgUp, for terminals
// that send the keypad's keys as the main keyboard's) step through them,
// Esc ends.
void view_command();
// Picks a record, shows it in the record panel and runs its form in edit
// mode; the completed record is written back in place. Repeats until Esc.
void edit_command();
// Writes every record's summary to the printer output.
void print_command();
// Asks for a record kind, runs its form in add mode and appends the record.
void add_command();
// Picks a record, asks (delete_question, in the question popup) and, on Y,
// marks it deleted in place; N or Esc writes nothing.
void delete_command();
// "Delete record 003 WELCOME? (Y/N)".
std::string delete_question(std::uint64_t index, const ScheduleRecord& record);

}  // namespace kelpday
