// The schedule as a run reads and writes it: every record of an open data
// file read at once, and rotated records written back in place.
//
// A run plans from the records in memory, so it reads the data file once,
// from its first byte to its last whole record; an incomplete record at the
// end is not part of the schedule (as for the record-by-record walk). A read
// error is a failure of the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/record.h"
#include "engine/executor.h"
#include "platform/file.h"

namespace kelpday {

struct ScheduleRead {
  bool ok = false;
  std::vector<ScheduleRecord> records;
  std::string reason;  // !ok: "NAME: reason"
};

ScheduleRead read_schedule(File& file);

// Writes records back into an open data file.
class DataFileRecords : public RecordStore {
 public:
  explicit DataFileRecords(File& file) : file_(file) {}
  bool write(std::uint64_t index, const ScheduleRecord& record, std::string& reason) override;

 private:
  File& file_;
};

}  // namespace kelpday
