// A schedule run's files with an fsync each, back to back: every temporary
// file written first, then each one flushed in turn (on ext4, a journal
// commit each), then the renames over the display files and one flush of
// the display directory. What the group commit costs where it cannot use
// one syncfs (group_commit_floor.cc).
//
//   fsync_each_floor COPIES     (a list of "source destination" lines)
//
// The files stay open from their write to their flush while the limit of
// open descriptors allows; past it a file is closed after its write and
// opened again for its flush.
#include <cstdio>

#include "bench/floor_copies.h"

int main(int argc, char** argv) {
  using namespace kelpday::bench;
  if (argc != 2) {
    std::fprintf(stderr, "usage: fsync_each_floor COPIES\n");
    return 64;
  }
  const std::vector<Copy> copies = read_copies(argv[1]);
  const std::vector<int> fds = write_temps(copies);
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const std::string temp = temp_of(copies[i].to);
    const int fd = i < fds.size() ? fds[i] : reopen(temp);
    flush(fd, temp);
    close_fd(fd, temp);
  }
  for (const Copy& c : copies) rename_over(temp_of(c.to), c.to);
  if (!copies.empty()) flush_parent(copies.back().to);
  return 0;
}
