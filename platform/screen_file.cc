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
    const std::size_t got = f.read(block, std::min(sizeof block, kMaxScreenBytes - bytes.size()));
    bytes.append(block, got);
    if (f.error() != 0) {
      reason = IoFailure{dos_name, f.error(), {}}.message();
      return false;
    }
    if (got == 0) break;
  }
  return true;
}

}  // namespace kelpday
