// The log viewer's reading pass and paging on a large generated log.
//
//   viewer_bench [megabytes]     (default 512; less when the disk is short)
//
// Writes a log of KELPDAY-style lines (with some long ones) into a scratch
// directory, then reports the reading pass in MB/s beside `wc -l` on the
// same file, the heap bytes the index takes per line, and the time to show
// pages read back from their offsets.
#include <malloc.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "manager/line_index.h"
#include "platform/child_process.h"
#include "platform/file.h"
#include "platform/scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::uint64_t write_log(const std::string& path, std::uint64_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  static const char* kLines[] = {"KELPDAY 2.20: File I/O Error", "KDYPACK: File I/O Error",
                                 "KDYCVT: File I/O Error", "KELPDAY 2.20: Windowing Error"};
  std::mt19937 rng(7);
  std::string chunk;
  std::uint64_t written = 0;
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      if (rng() % 100 == 0)
        chunk.append(100 + rng() % 300, 'L');  // a long line
      else
        chunk += kLines[rng() % 4];
      chunk += "\r\n";
    }
    written += std::fwrite(chunk.data(), 1, chunk.size(), f);
  }
  std::fclose(f);
  return written;
}

std::size_t heap_in_use() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

}  // namespace

int main(int argc, char** argv) {
  using namespace kelpday;
  std::uint64_t mb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 512;
  testing::ScratchDir dir;
  struct statvfs vfs;
  if (::statvfs(dir.path().c_str(), &vfs) == 0) {
    const std::uint64_t free_mb = vfs.f_bavail * vfs.f_frsize / (1 << 20);
    if (mb > free_mb / 2) {
      mb = std::max<std::uint64_t>(1, free_mb / 2);
      std::printf("disk is short: using %llu MB\n", static_cast<unsigned long long>(mb));
    }
  }
  const std::string path = dir.at("KELPDAY.LOG");
  const std::uint64_t size = write_log(path, mb << 20);
  if (size == 0) {
    std::fprintf(stderr, "viewer_bench: cannot write %s\n", path.c_str());
    return 1;
  }
  const double size_mb = static_cast<double>(size) / (1 << 20);

  // Best of three of each, after a warm-up read that brings the file into
  // the page cache.
  run_child({"/bin/sh", "-c", "wc -l < \"$1\" > /dev/null", "sh", path});
  double wc_best = 1e9, pass_best = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto t0 = Clock::now();
    run_child({"/bin/sh", "-c", "wc -l < \"$1\" > /dev/null", "sh", path});
    wc_best = std::min(wc_best, seconds_since(t0));
  }
  File file;
  if (!file.open("KELPDAY.LOG", "rb")) return 1;
  LineIndex index;
  std::size_t per_line_heap = 0;
  for (int i = 0; i < 3; ++i) {
    index.clear();
    const std::size_t before = heap_in_use();
    auto t0 = Clock::now();
    if (!index.build(file)) {
      std::fprintf(stderr, "viewer_bench: out of memory\n");
      return 1;
    }
    pass_best = std::min(pass_best, seconds_since(t0));
    per_line_heap = (heap_in_use() - before) / std::max<std::size_t>(1, index.size());
  }

  // Paging: 19-row pages from random places, each line read back by offset.
  constexpr int kPages = 20000;
  constexpr std::size_t kRows = 19;
  std::mt19937 rng(11);
  std::size_t shown = 0;
  auto t0 = Clock::now();
  for (int p = 0; p < kPages; ++p) {
    std::size_t top = rng() % index.size();
    for (std::size_t r = 0; r < kRows && top + r < index.size(); ++r)
      shown += shown_text(read_line_at(file, index.offset(top + r)), 78).size();
  }
  const double page_s = seconds_since(t0);

  std::printf("log: %.0f MB, %zu lines (%.1f bytes a line)\n", size_mb, index.size(),
              static_cast<double>(size) / static_cast<double>(index.size()));
  std::printf("wc -l:        %8.0f MB/s\n", size_mb / wc_best);
  std::printf("reading pass: %8.0f MB/s (%.2f of wc -l)\n", size_mb / pass_best,
              wc_best / pass_best);
  std::printf("index memory: %zu bytes a line\n", per_line_heap);
  std::printf("paging:       %.1f us a page of %zu lines (%zu characters shown)\n",
              page_s / kPages * 1e6, kRows, shown);
  return 0;
}
