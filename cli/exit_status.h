// Exit statuses of kelpday's command-line modes (sysexits where one fits).
#pragma once

#include "platform/schedule_lock.h"

namespace kelpday {

constexpr int kExitFileError = 2;   // a file could not be read or written
constexpr int kExitUsage = 64;      // a command-line error; nothing touched
constexpr int kExitDataError = 65;  // bad input data; nothing changed
// kExitBusy (75): the schedule lock is held by another program.

}  // namespace kelpday
