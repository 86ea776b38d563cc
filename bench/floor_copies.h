// What the two floors of the schedule run share: the list of copies a run
// makes, and the steps of a durable replacement (read the source, write a
// temporary file beside the destination, flush, rename, flush the
// directory), each one ending the floor with the OS's reason when it fails.
//
// A list has one copy a line: the source path, a blank, the destination.
#pragma once

#include <string>
#include <vector>

namespace kelpday::bench {

struct Copy {
  std::string from;
  std::string to;
};

std::vector<Copy> read_copies(const char* list_path);

// The whole content of a file.
std::string read_source(const std::string& path);
// The temporary file that stands beside a destination until it is renamed.
std::string temp_of(const std::string& to);
// Creates the temporary file of a destination with the bytes; returns its
// open descriptor, not yet flushed.
int write_temp(const std::string& to, const std::string& bytes);
// Opens a file written before, for its flush.
int reopen(const std::string& path);
void flush(int fd, const std::string& what);
void close_fd(int fd, const std::string& what);
void rename_over(const std::string& from, const std::string& to);
// Flushes the directory that holds a path, so the renames in it are on disk.
void flush_parent(const std::string& path);
// Raises the limit of open descriptors as far as allowed; returns it.
std::size_t open_file_limit();
// Writes the temporary file of each copy, not yet flushed; returns the
// descriptors of the first ones, kept open while the limit of open
// descriptors allows (the others are closed after their write).
std::vector<int> write_temps(const std::vector<Copy>& copies);

}  // namespace kelpday::bench
