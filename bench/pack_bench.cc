// kdypack on a large data file, half of it deleted records, beside its
// durable floor and beside cp of the same file.
//
//   pack_bench KDYPACK [records] [repetitions [PACK_FLOOR]]   (default 1000000 and 5)
//
// In a scratch directory ($TMPDIR) every timing starts from the same
// unpacked KELPDAY.DAT, after a sync. kdypack reads it, writes the kept
// records to a temporary file, flushes that and renames it into place, and
// appends its history lines; the floor (pack_floor.cc) does the same with
// three flushes and nothing else, its KELPDAY.DAT checked against
// kdypack's, and kdypack's time is given over it as a median of paired
// ratios; cp makes a plain copy of the unpacked file, without a flush.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/records_file.h"
#include "platform/file_operations.h"
#include "platform/scratch_dir.h"

namespace {

std::string bench_bytes(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  std::string bytes;
  char block[1 << 16];
  for (std::size_t n; f != nullptr && (n = std::fread(block, 1, sizeof block, f)) > 0;)
    bytes.append(block, n);
  if (f != nullptr) std::fclose(f);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelpday;
  if (argc < 2) {
    std::fprintf(stderr, "usage: pack_bench KDYPACK [records] [repetitions [PACK_FLOOR]]\n");
    return 64;
  }
  const std::string kdypack = bench::absolute_program(argv[1]);
  const std::uint64_t records = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
  const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const std::string floor = argc > 4 ? bench::absolute_program(argv[4]) : std::string();
  testing::ScratchDir dir;
  // Odd records deleted; the even ones are never among mixed_record's deleted.
  bench::write_records("UNPACKED.DAT", records, [](std::uint64_t i) {
    return i % 2 == 1 ? bench::deleted_record(i) : bench::mixed_record(i);
  });

  namespace fs = std::filesystem;
  std::vector<double> pack_s, cp_s, floor_s, ratios;
  std::string packed;
  for (int r = 0; r < repetitions; ++r) {
    fs::copy_file("UNPACKED.DAT", "KELPDAY.DAT", fs::copy_options::overwrite_existing);
    ::sync();
    pack_s.push_back(bench::measure_ok({kdypack}).seconds);
    if (fs::file_size("KELPDAY.DAT") != records / 2 * 34) {
      std::fprintf(stderr, "pack_bench: kdypack did not keep the %llu live records\n",
                   static_cast<unsigned long long>(records / 2));
      return 1;
    }
    if (!floor.empty()) {
      if (r == 0) packed = bench_bytes("KELPDAY.DAT");
      fs::copy_file("UNPACKED.DAT", "KELPDAY.DAT", fs::copy_options::overwrite_existing);
      ::sync();
      floor_s.push_back(bench::measure_ok({floor}).seconds);
      ratios.push_back(pack_s.back() / floor_s.back());
      if (r == 0 && bench_bytes("KELPDAY.DAT") != packed) {
        std::fprintf(stderr, "pack_bench: the floor's KELPDAY.DAT differs from kdypack's\n");
        return 1;
      }
    }
    fs::remove("COPY.DAT");
    fs::copy_file("UNPACKED.DAT", "KELPDAY.DAT", fs::copy_options::overwrite_existing);
    ::sync();
    cp_s.push_back(bench::measure_ok({"cp", "KELPDAY.DAT", "COPY.DAT"}).seconds);
  }
  const double pack = bench::median(pack_s), cp = bench::median(cp_s);
  std::printf("kdypack, %llu records (%.0f MB, half deleted) on %s; median of %d\n",
              static_cast<unsigned long long>(records),
              static_cast<double>(records * 34) / (1 << 20),
              bench::file_system_note(dir.path()).c_str(), repetitions);
  std::printf("  kdypack: %7.3f s   cp of the file: %7.3f s   kdypack/cp: %.2fx\n", pack, cp,
              pack / cp);
  if (!floor.empty()) {
    std::printf("  durable floor: %7.3f s   kdypack over it: %.2fx (median of paired ratios)\n",
                bench::median(floor_s), bench::median(ratios));
  }
  return 0;
}
