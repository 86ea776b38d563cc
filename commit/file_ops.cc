#include "commit/file_ops.h"

#include <cerrno>
#include <optional>

#include "platform/file.h"
#include "platform/file_operations.h"
#include "platform/replacement_file.h"

namespace kelpday {

IoResult<> try_copy_file(std::string_view source, std::string_view destination,
                         CopyReport* report) {
  File in;
  if (!in.open(source, "rb", File::Links::trusted)) return in.failure();
  ReplacementFile out;
  if (!out.begin(destination)) return out.failure();
  if (IoResult<> copied = copy_into(in, out, report); !copied) return copied;
  if (!out.commit()) return out.failure();
  return {};
}

IoResult<> copy_into(File& in, ReplacementFile& out, CopyReport* report) {
  if (!in.is_open()) return IoFailure{in.name(), EBADF, {}};
  // The size the open found: no look at the file again.
  const auto size = static_cast<std::uint64_t>(in.opened_status().st_size);
  const std::size_t piece = size > kCopyPieceMax ? kCopyPieceMax : static_cast<std::size_t>(size);
  std::uint64_t left = size;
  // A file of one piece goes across in the kernel: one call for its read
  // and its write. Whatever it does not move is read and written below,
  // which tells a failure under the name of the side that failed.
  if (size != 0 && size <= kCopyPieceMax) {
    const std::size_t moved = out.send_from(in, piece);
    if (moved != 0 && report != nullptr) {
      report->pieces.push_back(moved);
      report->bytes += moved;
    }
    left -= moved;
  }
  std::vector<unsigned char> buffer(left != 0 ? piece : 0);
  while (left != 0) {
    const std::size_t want = left < piece ? static_cast<std::size_t>(left) : piece;
    const std::size_t got = in.read(buffer.data(), want);
    if (in.error() != 0) return in.failure();
    if (got == 0) break;  // the source ended before its size
    if (out.write(buffer.data(), got) < got) return out.failure();
    if (report != nullptr) {
      report->pieces.push_back(got);
      report->bytes += got;
    }
    left -= got;
    if (got < want) break;
  }
  return {};
}

IoResult<MoveResult> move_file(std::string_view source, std::string_view destination) {
  if (!file_exists(source)) return MoveResult::source_missing;
  const IoResult<> renamed = replace_file(source, destination);
  if (renamed) return MoveResult::moved;
  if (renamed.failure().err != EXDEV) return renamed.failure();
  if (IoResult<> copied = try_copy_file(source, destination); !copied) return copied.failure();
  // The destination is in place; a source that cannot be removed only stays.
  (void)delete_file(source);
  return MoveResult::moved;
}

}  // namespace kelpday
