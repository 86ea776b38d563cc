// Exit statuses of the schedule's text-form modes (--list, --export,
// --import), beside kExitBusy of platform/schedule_lock.h.
#pragma once

namespace kelpday {

// A file could not be read or written; the message names it and the reason.
constexpr int kExitFileError = 2;
// The input of an import is not a schedule (EX_DATAERR); nothing was changed.
constexpr int kExitDataError = 65;

}  // namespace kelpday
