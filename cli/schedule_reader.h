// KELPDAY.DAT of the current directory for the modes that show or copy
// every record: --list, --export and the backup an import keeps; read in
// large blocks as a run reads it (commit/schedule_file.h).
//
//   ScheduleReader reader;
//   if (reader.open() == ScheduleReader::Status::open)
//     reader.read_records([](std::uint64_t index, const RecordBytes& bytes) { ... });
//
// The file is read from its start to its end, whatever its length was when
// it was opened; bytes of an incomplete last record are counted, not passed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/record_json.h"
#include "commit/schedule_file.h"
#include "platform/file.h"

namespace kelpday {

class ScheduleReader {
 public:
  enum class Status { open, missing, failed };

  // Opens KELPDAY.DAT of the current directory for reading; missing when
  // there is none (a schedule of no records). failure() tells why it failed.
  Status open();
  // The file's length when it was opened.
  std::uint64_t size() const { return size_; }
  const std::string& host_path() const { return file_.host_path(); }

  // Passes every whole record with its index. false on a read error.
  bool read_records(const std::function<void(std::uint64_t index, const RecordBytes& bytes)>& each);
  // After read_records: the length of an incomplete last record, 0 if none.
  std::size_t trailing_bytes() const { return trailing_; }
  // After read_records found one: "KELPDAY.DAT ends in 12 bytes of an
  // incomplete record".
  std::string trailing_message() const;

  // "KELPDAY.DAT: reason" after a failure.
  const std::string& failure() const { return failure_; }

 private:
  bool fail();
  File file_;
  std::uint64_t size_ = 0;
  std::size_t trailing_ = 0;
  std::string failure_;
};

}  // namespace kelpday
