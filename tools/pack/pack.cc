#include "tools/pack/pack.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "common/error.h"
#include "platform/dos_path.h"
#include "platform/file.h"

namespace kelpday {
namespace {

// Records move in blocks of this many: a read and a write per block, not a
// seek and a read per record.
constexpr std::size_t kBlockRecords = 32768;

// "KDYPACK: NAME: reason" on `err` for the failure recorded last, or the
// line alone when none was recorded.
void say(std::FILE* err, const std::string& line) {
  const IoFailure& failure = last_io_failure();
  if (failure.name.empty()) {
    std::fprintf(err, "%s\n", line.c_str());
  } else {
    std::fprintf(err, "%s: %s\n", line.c_str(), failure.message().c_str());
  }
  std::fflush(err);
}

// Removes a KDYTEMP.220 left by an earlier run, as a name: a symbolic link
// planted there goes, the file it points to stays. It is the packer's own
// file, so it goes also when it took a read-only data file's mode. false
// (the failure recorded) when one is there and cannot be removed.
bool remove_stale_temp() {
  const ResolvedPath r = resolve_dos_path(kPackTempFileName);
  if (!r.ok) {
    set_io_failure(IoFailure{kPackTempFileName, r.err, r.error});
    return false;
  }
  if (r.exists && ::unlink(r.host.c_str()) != 0) {
    set_io_failure(IoFailure{kPackTempFileName, errno, {}});
    return false;
  }
  return true;
}

}  // namespace

int run_pack(std::FILE* out, std::FILE* err) {
  File temp;
  bool temp_made = false;  // KDYTEMP.220 is ours and not yet renamed
  error_init("KDYPACK", kLogFileName,
             [&temp, &temp_made] {
               data_file.close();
               temp.close();
               // A failed pack leaves the data file as it was and nothing
               // else: a partial copy only takes room on a full disk.
               if (temp_made) ::unlink(temp.host_path().c_str());
             },
             [err](const std::string& line) { say(err, line); }, 1, 1, kKdypackMessages);
  if (out != nullptr) {
    std::fputs(kPackBanner, out);
    std::fflush(out);
  }
  clear_io_failure();

  if (!data_file.open(kDataFileName, "rb")) {
    // Run where there is no schedule: said, and nothing is left behind,
    // not even a log.
    if (data_file.error() == ENOENT) {
      say(err, "KDYPACK");
      return 1;
    }
    error_exit(1);
  }
  // Created afresh, never through a link, with the data file's owner,
  // group and mode, which it is about to take over with its name.
  if (!remove_stale_temp()) error_exit(1);
  if (!temp.open(kPackTempFileName, "wbx")) error_exit(1);
  temp_made = true;
  if (!temp.take_owner_and_mode_of(data_file)) error_exit(1);

  std::vector<std::uint8_t> in(kBlockRecords * kRecordSize);
  std::vector<std::uint8_t> kept;
  kept.reserve(in.size());
  for (;;) {
    const std::size_t got = data_file.read(in.data(), in.size());
    // A read error in the middle of the file is not its end.
    if (data_file.error() != 0) error_exit(1);
    // An incomplete last record is dropped.
    const std::size_t whole = got / kRecordSize * kRecordSize;
    for (std::size_t at = 0; at < whole; at += kRecordSize) {
      if (pack_keeps(decode_record(in.data() + at))) {
        kept.insert(kept.end(), in.begin() + static_cast<std::ptrdiff_t>(at),
                    in.begin() + static_cast<std::ptrdiff_t>(at + kRecordSize));
      }
    }
    if (temp.write(kept.data(), kept.size()) != kept.size()) error_exit(1);
    kept.clear();
    if (got < in.size()) break;  // the end of the file
  }

  if (!temp.sync()) error_exit(1);
  const bool temp_closed = temp.close();
  data_file.close();
  if (!temp_closed) error_exit(1);

  // The rename replaces the data file in one step; no separate delete.
  if (replace_file(kPackTempFileName, kDataFileName) != 0) {
    say(err, "KDYPACK");
    return kPackRenameFailed;
  }
  temp_made = false;
  if (!sync_parent_dir(kDataFileName)) error_exit(1);
  return 0;
}

}  // namespace kelpday
