// The floor of a catch-up: its net change to the files, the history's new
// lines and the run state included, made as one group commit with one
// syncfs, and nothing else (no planning of days, no report).
//
//   catch_up_floor CHANGES DATA_AFTER     (run in the schedule's directory)
//
// CHANGES holds one change a line, paths relative to the current directory:
//   copy FROM TO     TO gets FROM's bytes (a file that holds them at the start)
//   move FROM TO     FROM is renamed onto TO
//   remove PATH      PATH goes away
//   append FROM TO   FROM's bytes appended to TO (made when missing)
//   record INDEX     record INDEX of KELPDAY.DAT becomes what DATA_AFTER holds
//
// Steps: every copy written to a temporary file beside its target, every
// append written 1 MB at a time; one syncfs; the temporaries renamed over their targets and the
// moves made; the records written back and KELPDAY.DAT flushed; the removals; one flush of each
// directory that changed. The files stay open from their write to the syncfs while the limit of
// open descriptors allows.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bench/floor_copies.h"

namespace {

constexpr std::size_t kRecordSize = 34;

[[noreturn]] void fail(const char* step, const std::string& path) {
  std::fprintf(stderr, "catch_up_floor: %s %s: %s\n", step, path.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelpday::bench;
  if (argc != 3) {
    std::fprintf(stderr, "usage: catch_up_floor CHANGES DATA_AFTER\n");
    return 64;
  }
  std::vector<Copy> copies, moves, appends;
  std::vector<std::string> removals;
  std::vector<std::size_t> records;
  {
    std::ifstream in(argv[1]);
    if (!in) fail("open", argv[1]);
    std::string kind;
    while (in >> kind) {
      Copy c;
      if (kind == "copy" && in >> c.from >> c.to) {
        copies.push_back(c);
      } else if (kind == "move" && in >> c.from >> c.to) {
        moves.push_back(c);
      } else if (kind == "append" && in >> c.from >> c.to) {
        appends.push_back(c);
      } else if (kind == "remove" && in >> c.to) {
        removals.push_back(c.to);
      } else if (std::size_t index = 0; kind == "record" && in >> index) {
        records.push_back(index);
      } else {
        std::fprintf(stderr, "catch_up_floor: %s: bad line\n", argv[1]);
        return 64;
      }
    }
  }
  const std::string after = read_source(argv[2]);

  std::set<std::string> dirs;
  for (const Copy& c : copies) dirs.insert(parent_of(c.to));
  for (const Copy& m : moves) dirs.insert(parent_of(m.from)), dirs.insert(parent_of(m.to));
  for (const std::string& r : removals) dirs.insert(parent_of(r));
  for (const Copy& a : appends) dirs.insert(parent_of(a.to));
  const int sync_fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (sync_fd < 0) fail("open", ".");

  const std::vector<int> fds = write_temps(copies);
  std::vector<int> appended;
  for (const Copy& a : appends) {
    const std::string bytes = read_source(a.from);
    const int fd = ::open(a.to.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) fail("open", a.to);
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
      const std::size_t n = std::min(kBlock, bytes.size() - at);
      if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) fail("write", a.to);
    }
    appended.push_back(fd);
  }
  if (::syncfs(sync_fd) != 0) fail("syncfs", ".");
  for (std::size_t i = 0; i < appended.size(); ++i) close_fd(appended[i], appends[i].to);
  for (std::size_t i = 0; i < fds.size(); ++i) close_fd(fds[i], temp_of(copies[i].to));
  for (const Copy& c : copies) rename_over(temp_of(c.to), c.to);
  for (const Copy& m : moves) rename_over(m.from, m.to);

  if (!records.empty()) {
    const int data = ::open("KELPDAY.DAT", O_WRONLY | O_CLOEXEC);
    if (data < 0) fail("open", "KELPDAY.DAT");
    for (const std::size_t index : records) {
      const std::size_t at = index * kRecordSize;
      if (at + kRecordSize > after.size()) fail("read", argv[2]);
      if (::pwrite(data, after.data() + at, kRecordSize, static_cast<off_t>(at)) !=
          static_cast<ssize_t>(kRecordSize)) {
        fail("write", "KELPDAY.DAT");
      }
    }
    flush(data, "KELPDAY.DAT");
    close_fd(data, "KELPDAY.DAT");
  }
  for (const std::string& r : removals) {
    if (::unlink(r.c_str()) != 0) fail("unlink", r);
  }
  for (const std::string& d : dirs) flush_parent(d + "/.");
  close_fd(sync_fd, ".");
  return 0;
}
