// The manager's changes to the schedule, one writer at a time.
//
// The manager holds the schedule lock only while it writes: a form, a picker
// or a confirmation is open without it, so a timer's run or a pack is never
// kept waiting for the sysop. A change takes the lock when the sysop commits,
// waits for it a moment at most, and when another program holds it says so
// in the error popup and writes nothing. Under the lock data_file is made to
// be the KELPDAY.DAT on disk (reopened after a pack gave the name to a new
// file), so nothing is written through a stale handle.
#pragma once

#include <chrono>

#include "common/record.h"
#include "platform/schedule_lock.h"

namespace kelpday {

// How long a change waits for a busy schedule before it gives up.
constexpr std::chrono::milliseconds kManagerLockWait{500};

class ScheduleChange {
 public:
  enum class Scope { data_file, lock_only };
  // Takes the lock and (Scope::data_file) brings data_file up to date. When
  // the lock cannot be had, the popup has said why and ok() is false; a data
  // file that cannot be opened ends the program with code 2.
  explicit ScheduleChange(Scope scope = Scope::data_file);
  ScheduleChange(const ScheduleChange&) = delete;
  ScheduleChange& operator=(const ScheduleChange&) = delete;
  bool ok() const { return ok_; }

 private:
  ScheduleLock lock_;
  bool ok_ = false;
};

// Reopens data_file for update when KELPDAY.DAT on disk is no longer the
// file it has open. false when the data file cannot be opened.
bool data_file_current();

// Whether two records are the same entry of the schedule: same kind and same
// names. A change made from a form refuses to land on another entry.
bool same_entry(const ScheduleRecord& a, const ScheduleRecord& b);

// The record that an Edit stores: `now` (the record as the file holds it at
// commit) with every field that the form changed from `before` taken from
// `edited`, so that a rotation made in the meantime survives.
ScheduleRecord merge_edit(const ScheduleRecord& before, const ScheduleRecord& edited,
                          const ScheduleRecord& now);

// The popup texts.
extern const char* const kRecordChanged;

}  // namespace kelpday
