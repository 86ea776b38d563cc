// Where the help window finds "KELPDAY.HLP", and its bytes.
//
// The file is looked for in the current directory first, under its DOS name
// (so kelpday.hlp copied from a DOS disk is found), then, under its exact
// name, in each of a list of host directories: the installed data
// directory, then beside the running program (<bin>/../share/kelpday and
// <bin> itself, so a program run from the build tree finds the help file
// the build made).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_file.h"

namespace kelpday {

// The host directories searched after the current directory.
std::vector<std::string> default_help_dirs();

// Host path of the first regular file found; nullopt when there is none.
std::optional<std::string> locate_help_file(std::string_view dos_name,
                                            const std::vector<std::string>& dirs);

// A help file read from the disk, by offset.
class FileHelpSource : public HelpSource {
 public:
  FileHelpSource() = default;
  ~FileHelpSource() override;
  FileHelpSource(const FileHelpSource&) = delete;
  FileHelpSource& operator=(const FileHelpSource&) = delete;

  bool open(const std::string& host_path);
  std::size_t read_at(std::uint64_t offset, std::uint8_t* buf, std::size_t n) override;

 private:
  int fd_ = -1;
};

}  // namespace kelpday
