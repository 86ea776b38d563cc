#include "cli/schedule_reader.h"

#include <cerrno>
#include <cstring>

#include "cli/mode_support.h"

namespace kelpday {

bool ScheduleReader::fail() {
  failure_ = printable(file_.failure().message());
  return false;
}

ScheduleReader::Status ScheduleReader::open() {
  if (file_.open(kDataFileName, "rb", File::Links::own_read)) {
    size_ = file_.size().value_or(0);
    return Status::open;
  }
  // Only a data file that is not there is a schedule of no records.
  if (file_.error() == ENOENT) return Status::missing;
  fail();
  return Status::failed;
}

bool ScheduleReader::read_records(
    const std::function<void(std::uint64_t index, const RecordBytes& bytes)>& each) {
  RecordBytes record{};
  const bool ok = read_record_blocks(
      file_,
      [&](std::uint64_t index, const std::uint8_t* bytes) {
        std::memcpy(record.data(), bytes, kRecordSize);
        each(index, record);
      },
      trailing_);
  return ok || fail();
}

std::string ScheduleReader::trailing_message() const {
  return std::string(kDataFileName) + " ends in " + std::to_string(trailing_) +
         (trailing_ == 1 ? " byte" : " bytes") + " of an incomplete record";
}

}  // namespace kelpday
