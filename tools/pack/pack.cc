#include "tools/pack/pack.h"

#include "common/error.h"
#include "platform/file.h"

namespace kelpday {

int run_pack(std::FILE* out) {
  File temp;
  error_init("KDYPACK", kLogFileName,
             [&temp] {
               data_file.close();
               temp.close();
             },
             nullptr, 1, 1, kKdypackMessages);
  std::fputs(kPackBanner, out);
  std::fflush(out);

  // Both opens come before either result is looked at, so a missing data
  // file still leaves an empty KDYTEMP.220, as it always has.
  const bool have_data = data_file.open(kDataFileName, "rb");
  const bool have_temp = temp.open(kPackTempFileName, "wb");
  if (!have_data || !have_temp) error_exit(1);

  for (std::uint64_t index = 0; record_read(index) == 0; ++index) {
    if (!pack_keeps(current_record)) continue;
    const auto bytes = encode_record(current_record);
    if (temp.write(bytes.data(), bytes.size()) != bytes.size()) error_exit(1);
  }
  // The scan ends at the first record that cannot be read whole; that must
  // be the end of the file, not a read error in the middle of it.
  if (data_file.error() != 0) error_exit(1);

  if (!temp.sync()) error_exit(1);
  const bool temp_closed = temp.close();
  data_file.close();
  if (!temp_closed) error_exit(1);

  // The rename replaces the data file in one step; no separate delete.
  if (replace_file(kPackTempFileName, kDataFileName) != 0) return kPackRenameFailed;
  if (!sync_parent_dir(kDataFileName)) error_exit(1);
  return 0;
}

}  // namespace kelpday
