// Generated schedule data files for the benchmarks, written in large chunks
// so that the benchmark itself stays small.
//
//   write_records("KELPDAY.DAT", 1000000, [](std::uint64_t i) { return mixed_record(i); });
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kelpday::bench {

// 34 bytes: a record of every kind in turn (rotations every N days, on a
// weekday and on every run; moves, copies and deletes on dates through the
// year), one in eight deleted, display names of 5 to 8 characters.
std::string mixed_record(std::uint64_t i);
// A deleted record (kind 0, named "deleted").
std::string deleted_record(std::uint64_t i);
// A rotation due on every run, of three alternatives, starting at the first.
std::string rotation_record(const std::string& name);

void write_records(const std::string& path, std::uint64_t count,
                   const std::function<std::string(std::uint64_t)>& record);

// A KELPDAY.CFG naming the display and data directories (DOS form, ending
// with a backslash), with the log on.
std::string config_bytes(const std::string& display_dir, const std::string& data_dir);

}  // namespace kelpday::bench
