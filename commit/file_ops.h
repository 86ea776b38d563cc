// The file operations of the schedule run: copying a prepared file onto a
// display file, and moving one there.
//
// A display file is never left half-written: a copy goes to a temporary file
// beside the destination, which is renamed over it only when the copy is
// complete. The copy reads in pieces of at most kCopyPieceMax bytes, and no
// larger than the file; it copies the size the source had when it was opened
// and stops early at the source's end of file.
//
// On failure the functions return the failure: which file and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/io_failure.h"

namespace kelpday {

class File;
class ReplacementFile;

constexpr std::size_t kCopyPieceMax = 5120;

struct CopyReport {
  std::uint64_t bytes = 0;          // bytes copied
  std::vector<std::size_t> pieces;  // the size of every piece read
};

// Copies source onto destination. Fails when the source cannot be opened or
// read, the destination cannot be created (missing directory, read-only
// file) or written (disk full); the destination is then as it was.
IoResult<> try_copy_file(std::string_view source, std::string_view destination,
                         CopyReport* report = nullptr);

// The copy of try_copy_file, from an open source into a replacement begun:
// the bytes the source had when it was opened, in pieces as above. The
// replacement is left to commit. Fails on a read or write failure.
IoResult<> copy_into(File& in, ReplacementFile& out, CopyReport* report = nullptr);

enum class MoveResult {
  moved,           // the destination is now the source's file
  source_missing,  // nothing done: the destination stays as it was
};

// Moves source onto destination, replacing it, but only when the source is
// there to take its place. Across file systems the move is a copy followed
// by the removal of the source. A failure: nothing done.
IoResult<MoveResult> move_file(std::string_view source, std::string_view destination);

}  // namespace kelpday
