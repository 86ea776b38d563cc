// Catch-up beside a plain run and beside its floor: `kelpday --run
// --catch-up` of 366 missed days over a mixed schedule of 2,000 records,
// `kelpday --run` of the same tree, and catch_up_floor making the same net
// change to the files as the catch-up, each on a fresh copy of the tree, in
// the current file system (run-bench puts it on ext4 with its journal).
//
//   catch_up_bench KELPDAY_BINARY [repetitions [records [FLOOR_BINARY]]]
//                                          (default 5, 2000, no floor)
//
// The schedule is mixed_schedule.h's; the catch-up's KELPDAY.RUN holds the
// day 367 days before today. The floor's list of changes is read off one
// catch-up made first: a file with a new inode is a copy (from a file that
// held its bytes at the start) or, when the inode is one that left another
// name, a move; a name gone is a removal; a record whose bytes changed is
// written back; the lines the history gained are appended to it, and
// KELPDAY.RUN gets the bytes the catch-up left in it. The programs are timed in turns on copies
// made and flushed before each timing; the report gives each median and the medians of the paired
// ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "bench/measure.h"
#include "bench/mixed_schedule.h"
#include "common/record.h"
#include "platform/child_process.h"
#include "platform/directory_lock.h"
#include "platform/scratch_dir.h"

namespace {

using Steady = std::chrono::steady_clock;

// One run in a fresh copy of the schedule; a record that fails (a tenth of
// the prepared files are missing) ends it with status 2.
double timed(const std::string& kelpday, const std::string& args, const std::string& state) {
  kelpday::bench::shell_ok("rm -rf work && cp -a pristine work && sync");
  if (!state.empty())
    kelpday::bench::shell_ok("printf '%s' '" + state + "' > work/KELPDAY.RUN && sync");
  const Steady::time_point start = Steady::now();
  const kelpday::ChildRun run = kelpday::run_child(
      {"/bin/sh", "-c", "cd work && exec \"$0\" " + args + " >/dev/null 2>&1", kelpday});
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  if (!run.started || (run.status != 0 && run.status != 2)) {
    std::fprintf(stderr, "catch_up_bench: kelpday %s failed (status %d)\n", args.c_str(),
                 run.status);
    std::exit(1);
  }
  return seconds;
}

struct FileSeen {
  ino_t inode = 0;
  std::string bytes;
};

// The files of a schedule's tree but its own KELPDAY.* files and the
// directories' lock files, by path relative to the tree.
std::map<std::string, FileSeen> files_of(const std::string& tree) {
  namespace fs = std::filesystem;
  std::map<std::string, FileSeen> seen;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(tree)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), tree).string();
    if (rel.rfind("KELPDAY.", 0) == 0 || e.path().filename() == kelpday::kDirectoryLockFileName)
      continue;
    struct stat st {};
    if (::stat(e.path().c_str(), &st) != 0) continue;
    std::ifstream in(e.path(), std::ios::binary);
    seen[rel] = {st.st_ino, std::string(std::istreambuf_iterator<char>(in), {})};
  }
  return seen;
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes one catch-up in a copy of the tree and writes the net change it
// made as catch_up_floor's lists, and the data file it left
// (data_after.dat):
//   changes.txt      the changes as the catch-up made them;
//   changes_min.txt  the least work that ends with the same bytes: a copy
//                    whose bytes a removed file holds is the rename of that
//                    file instead, and the removal goes.
struct ChangeCounts {
  std::size_t copies = 0, moves = 0, removals = 0, records = 0;
  std::size_t history_bytes = 0;  // appended to KELPDAY.HIS
};

struct NetChange {
  ChangeCounts made, least;
};

NetChange read_off_changes(const std::string& kelpday, const std::string& state) {
  kelpday::bench::shell_ok("rm -rf probe && cp -a pristine probe");
  kelpday::bench::shell_ok("printf '%s' '" + state + "' > probe/KELPDAY.RUN");
  const std::map<std::string, FileSeen> before = files_of("probe");
  const std::string data_before = bytes_of("probe/KELPDAY.DAT");
  const std::string history_before = bytes_of("probe/KELPDAY.HIS");
  const kelpday::ChildRun run = kelpday::run_child(
      {"/bin/sh", "-c", "cd probe && exec \"$0\" --run --catch-up >/dev/null 2>&1", kelpday});
  if (!run.started || (run.status != 0 && run.status != 2)) {
    std::fprintf(stderr, "catch_up_bench: the catch-up of the floor's list failed\n");
    std::exit(1);
  }
  const std::map<std::string, FileSeen> after = files_of("probe");
  const std::string data_after = bytes_of("probe/KELPDAY.DAT");
  const std::string history_after = bytes_of("probe/KELPDAY.HIS");
  if (history_after.compare(0, history_before.size(), history_before) != 0) {
    std::fprintf(stderr, "catch_up_bench: the catch-up did not append to the history\n");
    std::exit(1);
  }
  std::map<ino_t, std::string> name_of_inode;
  std::map<std::string, std::string> holder_of_bytes;
  for (const auto& [name, f] : before) {
    name_of_inode[f.inode] = name;
    holder_of_bytes.emplace(f.bytes, name);
  }
  using Pair = std::pair<std::string, std::string>;
  std::vector<Pair> copies, moves;
  std::vector<std::string> removals;
  std::map<std::string, bool> moved_away;
  for (const auto& [name, f] : after) {
    const auto was = before.find(name);
    if (was != before.end() && was->second.inode == f.inode) continue;
    const auto from = name_of_inode.find(f.inode);
    if (from != name_of_inode.end() && after.find(from->second) == after.end()) {
      moves.emplace_back(from->second, name);
      moved_away[from->second] = true;
      continue;
    }
    const auto holder = holder_of_bytes.find(f.bytes);
    if (holder == holder_of_bytes.end()) {
      std::fprintf(stderr, "catch_up_bench: no file held the bytes of %s at the start\n",
                   name.c_str());
      std::exit(1);
    }
    copies.emplace_back(holder->second, name);
  }
  for (const auto& [name, f] : before) {
    if (after.find(name) == after.end() && !moved_away.count(name)) removals.push_back(name);
  }
  // The history's new lines and the run state as the catch-up left them,
  // from files outside the tree.
  const std::string here = std::filesystem::current_path().string();
  kelpday::bench::put_file("history_added.txt", history_after.substr(history_before.size()));
  kelpday::bench::put_file("run_after.txt", bytes_of("probe/KELPDAY.RUN"));
  std::string records = "append " + here + "/history_added.txt KELPDAY.HIS\n" + "copy " + here +
                        "/run_after.txt KELPDAY.RUN\n";
  NetChange counts;
  counts.made.history_bytes = history_after.size() - history_before.size();
  const std::size_t record_size = kelpday::kRecordSize;
  for (std::size_t at = 0;
       at + record_size <= data_before.size() && at + record_size <= data_after.size();
       at += record_size) {
    if (data_before.compare(at, record_size, data_after, at, record_size) != 0) {
      records += "record " + std::to_string(at / record_size) + "\n";
      ++counts.made.records;
    }
  }
  counts.least.records = counts.made.records;
  counts.least.history_bytes = counts.made.history_bytes;

  const auto list = [&](const std::vector<Pair>& c, const std::vector<Pair>& m,
                        const std::vector<std::string>& r, ChangeCounts& n) {
    std::string text;
    for (const auto& [from, to] : c) text += "copy " + from + " " + to + "\n";
    for (const auto& [from, to] : m) text += "move " + from + " " + to + "\n";
    for (const std::string& name : r) text += "remove " + name + "\n";
    n.copies = c.size();
    n.moves = m.size();
    n.removals = r.size();
    return text + records;
  };
  kelpday::bench::put_file("changes.txt", list(copies, moves, removals, counts.made));

  // The removed files by their bytes, each renamed at most once.
  std::multimap<std::string, std::string> removed_by_bytes;
  for (const std::string& name : removals) removed_by_bytes.emplace(before.at(name).bytes, name);
  std::vector<Pair> least_copies, least_moves = moves;
  std::map<std::string, bool> renamed;
  for (const auto& [from, to] : copies) {
    const auto removed = removed_by_bytes.find(after.at(to).bytes);
    if (removed == removed_by_bytes.end()) {
      least_copies.emplace_back(from, to);
      continue;
    }
    least_moves.emplace_back(removed->second, to);
    renamed[removed->second] = true;
    removed_by_bytes.erase(removed);
  }
  std::vector<std::string> least_removals;
  for (const std::string& name : removals) {
    if (!renamed.count(name)) least_removals.push_back(name);
  }
  kelpday::bench::put_file("changes_min.txt",
                           list(least_copies, least_moves, least_removals, counts.least));
  kelpday::bench::put_file("data_after.dat", data_after);
  kelpday::bench::shell_ok("rm -rf probe");
  return counts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: catch_up_bench KELPDAY_BINARY [repetitions [records [FLOOR_BINARY]]]\n");
    return 64;
  }
  const std::string kelpday = kelpday::bench::absolute_program(argv[1]);
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int records = argc > 3 ? std::max(1, std::atoi(argv[3])) : 2000;
  const std::string floor = argc > 4 ? kelpday::bench::absolute_program(argv[4]) : "";
  kelpday::testing::ScratchDir dir;
  kelpday::bench::shell_ok("mkdir pristine");
  {
    // The layout is made inside pristine/.
    const std::string here = dir.path();
    if (::chdir("pristine") != 0) return 1;
    kelpday::bench::lay_out_mixed_schedule(records);
    if (::chdir(here.c_str()) != 0) return 1;
  }
  const std::string state = kelpday::bench::run_state_days_ago(367);
  NetChange changes;
  if (!floor.empty()) {
    changes = read_off_changes(kelpday, state);
  }
  std::vector<double> plain, caught_up, floored, ratios, over_floor, floor_ratios, least,
      least_ratios;
  for (int r = 0; r < repetitions; ++r) {
    const double p = timed(kelpday, "--run", "");
    const double c = timed(kelpday, "--run --catch-up", state);
    plain.push_back(p);
    caught_up.push_back(c);
    ratios.push_back(c / p);
    if (!floor.empty()) {
      const double f =
          timed(floor, dir.path() + "/changes.txt " + dir.path() + "/data_after.dat", "");
      floored.push_back(f);
      over_floor.push_back(c / f);
      floor_ratios.push_back(f / p);
      const double l =
          timed(floor, dir.path() + "/changes_min.txt " + dir.path() + "/data_after.dat", "");
      least.push_back(l);
      least_ratios.push_back(l / p);
    }
  }
  std::printf("kelpday --run --catch-up of 366 missed days over %d mixed records, median of %d\n",
              records, repetitions);
  std::printf("  --run              %8.3f s\n", kelpday::bench::median(plain));
  std::printf("  --run --catch-up   %8.3f s (over the plain run: %.2fx, median of paired ratios)\n",
              kelpday::bench::median(caught_up), kelpday::bench::median(ratios));
  if (!floor.empty()) {
    std::printf(
        "  floor              %8.3f s (the catch-up over it: %.2fx; it over the plain run: "
        "%.2fx)\n",
        kelpday::bench::median(floored), kelpday::bench::median(over_floor),
        kelpday::bench::median(floor_ratios));
    std::printf("  least-work floor   %8.3f s (it over the plain run: %.2fx)\n",
                kelpday::bench::median(least), kelpday::bench::median(least_ratios));
    const auto told = [](const char* what, const ChangeCounts& c) {
      std::printf(
          "  %s: %zu copies, %zu renames, %zu removals, %zu records, %zu bytes of history, "
          "KELPDAY.RUN, one syncfs\n",
          what, c.copies, c.moves, c.removals, c.records, c.history_bytes);
    };
    told("floor's net change     ", changes.made);
    told("least-work net change  ", changes.least);
    std::printf("  (ratios are medians of paired ratios)\n");
  }
  return 0;
}
