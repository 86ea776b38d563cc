#include "common/run_state_file.h"

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/replacement_file.h"

namespace kelpday {
namespace {

// A schedule of 100,000 records pending takes under 16 MB.
constexpr std::size_t kMaxStateSize = std::size_t{64} << 20;

}  // namespace

IoResult<std::optional<std::string>> read_run_state_text() {
  const ResolvedPath where = resolve_dos_path(kRunStateFileName);
  if (!where.ok) return IoFailure{kRunStateFileName, where.err, where.error};
  if (!where.exists) return std::optional<std::string>();
  File f;
  if (!f.open(kRunStateFileName, "rb", File::Links::own)) return f.failure();
  std::string text;
  char block[65536];
  for (;;) {
    const std::size_t got = f.read(block, sizeof block);
    if (f.error() != 0) return IoFailure{kRunStateFileName, f.error(), {}};
    text.append(block, got);
    if (got < sizeof block) break;
    if (text.size() > kMaxStateSize) return IoFailure{kRunStateFileName, EFBIG, {}};
  }
  return std::optional<std::string>(std::move(text));
}

IoResult<> replace_run_state_text(std::string_view text) {
  ReplacementFile out;
  if (out.begin(kRunStateFileName) && out.write(text.data(), text.size()) == text.size() &&
      out.commit()) {
    return {};
  }
  return out.failure();
}

}  // namespace kelpday
