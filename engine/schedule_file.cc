#include "engine/schedule_file.h"

#include <cerrno>
#include <cstring>

namespace kelpday {
namespace {

// A file without a name is told under the data file's usual one.
std::string reason_of(const File& file, int err) {
  const std::string name = file.name().empty() ? std::string(kDataFileName) : file.name();
  return IoFailure{name, err, {}}.message();
}

}  // namespace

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
  if (!file.seek(0)) {
    read.reason = reason_of(file, file.error());
    return read;
  }
  const std::uint64_t count = *size / kRecordSize;
  read.records.reserve(count);
  constexpr std::size_t kBatch = 1024;
  std::vector<std::uint8_t> bytes(kBatch * kRecordSize);
  for (std::uint64_t done = 0; done < count;) {
    const std::size_t want =
        static_cast<std::size_t>(count - done < kBatch ? count - done : kBatch);
    const std::size_t got = file.read(bytes.data(), want * kRecordSize);
    if (got < want * kRecordSize && file.error() != 0) {
      read.reason = reason_of(file, file.error());
      return read;
    }
    // A file that shrank since its size was taken ends where it ends.
    const std::size_t whole = got / kRecordSize;
    for (std::size_t i = 0; i < whole; ++i) {
      read.records.push_back(decode_record(bytes.data() + i * kRecordSize));
    }
    done += whole;
    if (whole < want) break;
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

}  // namespace kelpday
