// The floor of kdypack: the least durable work that leaves the bytes it
// leaves. KELPDAY.DAT of the current directory is read in blocks of about
// 1 MB, each block's kept records (those not deleted, kind 0) written to
// KDYTEMP.220 in one write, that file flushed and renamed over KELPDAY.DAT, the directory flushed;
// then the pack's two history lines (its change and its totals) are
// appended to KELPDAY.HIS and flushed. Three flushes, where kdypack also
// journals its history lines before it commits.
//
//   pack_floor
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "bench/floor_copies.h"

namespace {

constexpr std::size_t kRecordSize = 34;
constexpr std::size_t kKind = 18;  // the kind's offset in a record, little-endian

}  // namespace

int main() {
  using namespace kelpday::bench;
  const int in = ::open("KELPDAY.DAT", O_RDONLY);
  const int fd = ::open("KDYTEMP.220", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || fd < 0) {
    std::perror("pack_floor: open");
    return 1;
  }
  // Blocks of whole records, read and written through one buffer.
  static char block[kRecordSize * 30840];  // about 1 MB
  std::size_t records = 0, kept = 0;
  for (;;) {
    const ssize_t got = ::read(in, block, sizeof block);
    if (got < 0) {
      std::perror("pack_floor: read");
      return 1;
    }
    const std::size_t n = static_cast<std::size_t>(got) / kRecordSize;
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const char* r = block + i * kRecordSize;
      if (r[kKind] == 0 && r[kKind + 1] == 0) continue;
      if (out != i * kRecordSize) std::memmove(block + out, r, kRecordSize);
      out += kRecordSize;
    }
    if (::write(fd, block, out) != static_cast<ssize_t>(out)) {
      std::perror("pack_floor: KDYTEMP.220");
      return 1;
    }
    records += n;
    kept += out / kRecordSize;
    if (static_cast<std::size_t>(got) < sizeof block) break;
  }
  ::close(in);
  flush(fd, "KDYTEMP.220");
  close_fd(fd, "KDYTEMP.220");
  rename_over("KDYTEMP.220", "KELPDAY.DAT");
  flush_parent("KELPDAY.DAT");
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char time[32];
  std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &t);
  char lines[256];
  const int n = std::snprintf(lines, sizeof lines,
                              "%s\tkdypack\t\tchange\t\t\tpack\tKDYTEMP.220\tKELPDAY.DAT\tok\t\r\n"
                              "%s\tkdypack\t\ttotal\t%zu\t%zu\t0\tok\t\r\n",
                              time, time, records, kept);
  const int his = ::open("KELPDAY.HIS", O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (his < 0 || ::write(his, lines, static_cast<std::size_t>(n)) != n) {
    std::perror("pack_floor: KELPDAY.HIS");
    return 1;
  }
  flush(his, "KELPDAY.HIS");
  close_fd(his, "KELPDAY.HIS");
  return 0;
}
