// The per-file durable floor of a schedule run: each display file replaced
// on its own (temporary file written, flushed, renamed over the display
// file), then one flush of the display directory at the end.
//
//   per_file_floor COPIES     (a list of "source destination" lines)
#include <cstdio>

#include "bench/floor_copies.h"

int main(int argc, char** argv) {
  using namespace kelpday::bench;
  if (argc != 2) {
    std::fprintf(stderr, "usage: per_file_floor COPIES\n");
    return 64;
  }
  const std::vector<Copy> copies = read_copies(argv[1]);
  for (const Copy& c : copies) {
    const int fd = write_temp(c.to, read_source(c.from));
    flush(fd, temp_of(c.to));
    close_fd(fd, temp_of(c.to));
    rename_over(temp_of(c.to), c.to);
  }
  if (!copies.empty()) flush_parent(copies.back().to);
  return 0;
}
