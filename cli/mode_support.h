// What the command-line modes share: entering the system directory, the
// schedule lock, reading KELPDAY.CFG and opening KELPDAY.DAT, and text that
// is safe to print.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/planner.h"
#include "platform/printable_text.h"
#include "platform/schedule_lock.h"

namespace kelpday {

std::string two_digits(unsigned v);

// Changes to each -C directory in turn, then, as root in a directory another
// user owns, takes that user's identity (said on err when `verbose`). 0 when
// done; else, told on err, the exit status: kExitFileError when a directory
// cannot be entered or the identity taken.
int enter_system_directory(const std::vector<std::string>& directories, bool verbose,
                           std::ostream& err);

// Takes the schedule lock, waiting up to wait_seconds. On failure tells err
// why and returns the exit status: kExitBusy when another program holds the
// lock, 2 when the lock file cannot be used; 0 when the lock is held.
int lock_schedule(ScheduleLock& lock, int wait_seconds, std::ostream& err);

// Whether the current directory holds KELPDAY.CFG (in any case of letters):
// false, told on err, when it does not. Every mode asks it before it takes
// a lock or writes a file, so a mistyped -C makes nothing and fails.
bool schedule_directory_found(std::ostream& err);

// Reads KELPDAY.CFG into config; false (told on err) when it cannot.
bool read_configuration(std::ostream& err);

// Whether a run may work in the configured directories: false (told on err,
// naming KELPDAY.CFG and the field) when one of them is the host's root.
bool directories_usable(const RunSettings& settings, std::ostream& err);

enum class DataFileState { open, missing, failed };

// Opens KELPDAY.DAT as data_file. Only a data file that is not there
// (ENOENT) is a schedule of no records; any other failure is told on err.
DataFileState open_data_file(const char* mode, std::ostream& err);

// The records of KELPDAY.DAT, read whole for a mode that only looks at
// them (none when it is not there); nullopt, told on err, when it cannot
// be opened or read.
std::optional<std::vector<ScheduleRecord>> read_schedule_records(std::ostream& err);

}  // namespace kelpday
