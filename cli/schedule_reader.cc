#include "cli/schedule_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "cli/mode_support.h"

namespace kelpday {

bool ScheduleReader::fail() {
  failure_ = failure_or(kDataFileName);
  return false;
}

ScheduleReader::Status ScheduleReader::open() {
  clear_io_failure();
  if (file_.open(kDataFileName, "rb")) {
    size_ = file_.size().value_or(0);
    return Status::open;
  }
  // Only a data file that is not there is a schedule of no records.
  if (last_io_failure().err == ENOENT) return Status::missing;
  fail();
  return Status::failed;
}

bool ScheduleReader::read_blocks(
    const std::function<void(const std::uint8_t* bytes, std::size_t n)>& block) {
  std::vector<std::uint8_t> buffer(kRecordsPerBlock * kRecordSize);
  clear_io_failure();
  if (!file_.seek(0)) return fail();
  for (;;) {
    const std::size_t got = file_.read(buffer.data(), buffer.size());
    if (file_.error() != 0) return fail();
    if (got > 0) block(buffer.data(), got);
    if (got < buffer.size()) return true;
  }
}

bool ScheduleReader::read_records(
    const std::function<void(std::uint64_t index, const RecordBytes& bytes)>& each) {
  // A block that ends inside a record leaves its start in `partial`.
  RecordBytes partial{};
  std::size_t have = 0;
  std::uint64_t index = 0;
  const bool ok = read_blocks([&](const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
      const std::size_t take = std::min(n, kRecordSize - have);
      std::memcpy(partial.data() + have, bytes, take);
      have += take;
      bytes += take;
      n -= take;
      if (have == kRecordSize) {
        each(index++, partial);
        have = 0;
      }
    }
  });
  trailing_ = have;
  return ok;
}

std::string ScheduleReader::trailing_message() const {
  return std::string(kDataFileName) + " ends in " + std::to_string(trailing_) +
         (trailing_ == 1 ? " byte" : " bytes") + " of an incomplete record";
}

}  // namespace kelpday
