#include "commit/schedule_file.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace kelpday {
namespace {

std::string reason_of(const File& file, int err) {
  const std::string name = file.name().empty() ? std::string(kDataFileName) : file.name();
  return IoFailure{name, err, {}}.message();
}

}  // namespace

bool read_record_blocks(
    File& file, const std::function<void(std::uint64_t index, const std::uint8_t* bytes)>& each,
    std::size_t& trailing) {
  trailing = 0;
  if (!file.seek(0)) return false;
  std::vector<std::uint8_t> block(kRecordsPerBlock * kRecordSize);
  for (std::uint64_t index = 0;;) {
    // A read comes back short only at the end of the file.
    const std::size_t got = file.read(block.data(), block.size());
    if (file.error() != 0) return false;
    const std::size_t whole = got / kRecordSize;
    for (std::size_t i = 0; i < whole; ++i) each(index++, block.data() + i * kRecordSize);
    if (got < block.size()) {
      trailing = got % kRecordSize;
      return true;
    }
  }
}

ScheduleRead read_schedule(File& file) {
  ScheduleRead read;
  if (!file.is_open()) {
    read.reason = reason_of(file, EBADF);
    return read;
  }
  errno = 0;
  const std::optional<std::uint64_t> size = file.size();
  if (!size) {
    read.reason = reason_of(file, errno);
    return read;
  }
  read.records.reserve(*size / kRecordSize);
  std::size_t trailing = 0;
  if (!read_record_blocks(
          file,
          [&read](std::uint64_t, const std::uint8_t* bytes) {
            read.records.push_back(decode_record(bytes));
          },
          trailing)) {
    read.records.clear();
    read.reason = reason_of(file, file.error());
    return read;
  }
  read.ok = true;
  return read;
}

bool DataFileRecords::write(std::uint64_t index, const ScheduleRecord& record,
                            std::string& reason) {
  if (record_write(file_, index, record) == 0) return true;
  reason = reason_of(file_, file_.error() != 0 ? file_.error() : EIO);
  return false;
}

bool DataFileRecords::can_write(std::string& reason) {
  if (file_.takes_writes(0)) return true;
  reason = reason_of(file_, file_.error() != 0 ? file_.error() : EIO);
  return false;
}

std::size_t DataFileRecords::write_consecutive(std::uint64_t first,
                                               const std::vector<const ScheduleRecord*>& records,
                                               std::string& reason) {
  constexpr std::uint64_t kMaxIndex = static_cast<std::uint64_t>(INT64_MAX) / kRecordSize;
  if (records.size() < 2 || first > kMaxIndex - records.size()) {
    return RecordStore::write_consecutive(first, records, reason);
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * kRecordSize);
  for (const ScheduleRecord* r : records) {
    const std::array<std::uint8_t, kRecordSize> one = encode_record(*r);
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  std::size_t done = 0;
  if (file_.seek(first * kRecordSize)) done = file_.write(bytes.data(), bytes.size());
  if (done == bytes.size()) return records.size();
  reason = reason_of(file_, file_.error() != 0 ? file_.error() : EIO);
  return done / kRecordSize;
}

bool DataFileRecords::flush(std::string& reason) {
  if (file_.sync()) return true;
  reason = file_.failure().message();
  return false;
}

}  // namespace kelpday
