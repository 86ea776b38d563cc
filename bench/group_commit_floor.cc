// The group-commit floor of a schedule run: every temporary file written
// first, then one syncfs for the file system that holds them, then the
// renames over the display files and one flush of the display directory.
//
//   group_commit_floor COPIES     (a list of "source destination" lines)
//
// The files stay open from their write to the syncfs while the limit of
// open descriptors allows; past it a file is closed after its write. The
// syncfs is made on a descriptor of the first destination's directory,
// opened before anything is written.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "bench/floor_copies.h"

int main(int argc, char** argv) {
  using namespace kelpday::bench;
  if (argc != 2) {
    std::fprintf(stderr, "usage: group_commit_floor COPIES\n");
    return 64;
  }
  const std::vector<Copy> copies = read_copies(argv[1]);
  if (copies.empty()) return 0;
  const std::string& first = copies.front().to;
  const std::size_t slash = first.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : first.substr(0, slash);
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) {
    std::fprintf(stderr, "floor: open %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  const std::vector<int> fds = write_temps(copies);
  if (::syncfs(dir_fd) != 0) {
    std::fprintf(stderr, "floor: syncfs %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  for (std::size_t i = 0; i < fds.size(); ++i) close_fd(fds[i], temp_of(copies[i].to));
  for (const Copy& c : copies) rename_over(temp_of(c.to), c.to);
  flush(dir_fd, dir);
  close_fd(dir_fd, dir);
  return 0;
}
