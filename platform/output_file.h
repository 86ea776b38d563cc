// A file that the user names as an output (kelpday --export FILE), written
// as a shell redirection writes it where that is the only way and replaced
// whole where it can be:
//   - a new name, or a regular file: a ReplacementFile, so the file is the
//     old one or the complete new one;
//   - a symbolic link: followed, and the file it names is treated so (the
//     link stays);
//   - a FIFO, a device, a terminal, a socket: opened and written in place.
//
//   IoResult<OutputTarget> t = find_output_target("out.jsonl");
//   OutputFile out;
//   if (t && out.begin(*t)) { out.write(...); out.finish(); }
//   // else t.failure() or out.failure() says which file and why
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/replacement_file.h"

namespace kelpday {

struct OutputTarget {
  enum class Kind { new_file, regular, in_place };
  Kind kind = Kind::new_file;
  std::string name;   // the name as the user gave it, for messages
  std::string host;   // the file written: the end of a chain of links
  struct stat st {};  // of that file, unless a new one
};

// Where output to a name goes; a failure when the name cannot be used:
// unresolvable, a directory, a read-only file.
IoResult<OutputTarget> find_output_target(std::string_view dos_name);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // an unfinished replacement leaves the file as it was
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool begin(const OutputTarget& target);
  bool write(const void* buf, std::size_t n);
  // Commits the replacement, or closes the file written in place; false
  // when that fails.
  bool finish();
  // The last failure of begin, write or finish, under the target's name.
  IoFailure failure() const;

 private:
  void fail(int err);
  OutputTarget target_;
  ReplacementFile replacement_;
  int fd_ = -1;        // the file written in place
  IoFailure failure_;  // of the file written in place
};

}  // namespace kelpday
