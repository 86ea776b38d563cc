// The schedule as the programs read and write it: KELPDAY.DAT read in large
// blocks, every record of it at once for a run, and rotated records written
// back in place.
//
// The file is read from its first byte to its end, a block of
// kRecordsPerBlock records at a time; an incomplete record at the end is not
// part of the schedule (as for the record-by-record walk): its bytes are
// counted, not passed. A read error is a failure of the whole read.
//
//   read_schedule(data_file)                      every record, for a run
//   read_record_blocks(file, each, trailing)      record by record, for the
//                                                 modes that show or copy them
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/record.h"
#include "platform/file.h"
#include "steps/executor.h"

namespace kelpday {

// Records per read: 65,552 bytes.
constexpr std::size_t kRecordsPerBlock = 1928;

// Passes every whole record of an open data file, from its first byte to its
// end, with its index, and sets trailing to the length of an incomplete last
// record (0 if none). false on a read error (see the file's failure()).
bool read_record_blocks(
    File& file, const std::function<void(std::uint64_t index, const std::uint8_t* bytes)>& each,
    std::size_t& trailing);

struct ScheduleRead {
  bool ok = false;
  std::vector<ScheduleRecord> records;
  std::string reason;  // !ok: "NAME: reason"
};

ScheduleRead read_schedule(File& file);

// Writes records back into an open data file, and flushes them.
class DataFileRecords : public DurableRecords {
 public:
  explicit DataFileRecords(File& file) : file_(file) {}
  bool write(std::uint64_t index, const ScheduleRecord& record, std::string& reason) override;
  // Consecutive records in one write.
  std::size_t write_consecutive(std::uint64_t first,
                                const std::vector<const ScheduleRecord*>& records,
                                std::string& reason) override;
  // Whether the file takes a write: a write of no bytes at its start.
  bool can_write(std::string& reason) override;
  // fsync of the data file.
  bool flush(std::string& reason) override;

 private:
  File& file_;
};

}  // namespace kelpday
