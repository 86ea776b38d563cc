#include "platform/screen_file.h"

#include <algorithm>

#include "platform/file.h"

namespace kelpday {

bool read_screen_file(const std::string& dos_name, std::string& bytes, std::string& reason) {
  bytes.clear();
  File f;
  if (!f.open(dos_name, "rb")) {
    reason = f.failure().message();
    return false;
  }
  char block[1 << 16];
  while (bytes.size() < kMaxScreenBytes) {
    const std::size_t wanted = std::min(sizeof block, kMaxScreenBytes - bytes.size());
    const std::size_t got = f.read(block, wanted);
    bytes.append(block, got);
    if (f.error() != 0) {
      reason = IoFailure{dos_name, f.error(), {}}.message();
      return false;
    }
    // A read fills the block unless it met the end of the file.
    if (got < wanted) break;
  }
  return true;
}

}  // namespace kelpday
