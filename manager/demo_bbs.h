// A demo BBS for trying the manager: a display directory and a data
// directory with prepared files for each kind of record, KELPDAY.CFG and a
// KELPDAY.DAT of a few records of each kind, written with the system's own
// file services.
//
//   lay_out_demo_bbs();    // in the current directory
//
// The schedule: WELCOME rotates on every run (three alternatives), BULLETIN
// every Monday, LOGON every 7 days; XMAS moves online on December 24, NEWS
// is copied online on January 1, SUMMER goes offline on September 1 (.BBS
// only); one record is deleted, for Pack to remove.
#pragma once

#include <string>

#include "platform/io_failure.h"

namespace kelpday {

// The directories as KELPDAY.CFG holds them, relative to the demo.
constexpr const char* kDemoDisplayPath = "DISPLAY\\";
constexpr const char* kDemoDataPath = "DATA\\";

// Fails when a file could not be written.
IoResult<> lay_out_demo_bbs();

}  // namespace kelpday
