// Two BBS nodes on one host for the tests of a shared display directory:
// each node is a schedule of its own (NODE1/, NODE2/, with their data
// directories NODEn/KDAT/), and the records of both put the same display
// files F0.BBS ... into one display directory, DISP/. Every record rotates
// on every run among three alternatives, and alternative k of node n reads
// "n:k", so a display file tells which node's run put it there. After writers
// of both nodes at once, all display files must come from one run (nothing
// mixed) and each node's records must have moved on by its own runs (nothing
// lost). Also: starting programs without waiting for them.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scratch_dir.h"
#include "tests/tools/records.h"

extern char** environ;

namespace kelpday::testing {

// Starts a program without waiting for it; its output is dropped.
inline pid_t start_quietly(const std::vector<std::string>& argv) {
  std::vector<std::string> words = {"sh", "-c", "exec \"$@\" >/dev/null 2>&1", "sh"};
  words.insert(words.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawnp(&pid, "sh", nullptr, nullptr, args.data(), environ), 0);
  return pid;
}

// Exit status of a started program, 128 + signal when killed.
inline int wait_for(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class TwoNodes {
 public:
  static constexpr int kFiles = 40;

  // Lays out both nodes and DISP/ in `dir`, both schedules at alternative 0.
  explicit TwoNodes(const ScratchDir& dir) : dir_(dir) {
    dir_.mkdir("DISP");
    for (int node : {1, 2}) {
      dir_.mkdir(home(node));
      dir_.mkdir(home(node) + "/KDAT");
      dir_.write(home(node) + "/KELPDAY.CFG",
                 field("..\\DISP\\", 61) + field("KDAT\\", 61) + u16(0));
      for (int f = 0; f < kFiles; ++f) {
        for (int k = 0; k < 3; ++k) {
          dir_.write(home(node) + "/KDAT/F" + std::to_string(f) + ".B" + std::to_string(k),
                     shown(node, k));
        }
      }
      write_schedule(node, 0);
    }
  }

  static std::string home(int node) { return "NODE" + std::to_string(node); }
  static std::string shown(int node, int alternative) {
    return std::to_string(node) + ":" + std::to_string(alternative);
  }
  // A node's schedule: every display file's rotation, `next` to show next.
  static std::string schedule(std::uint16_t next) {
    std::string records;
    for (int f = 0; f < kFiles; ++f) {
      const std::string name = "F" + std::to_string(f);
      records += field(name, 9) + field(name, 9) + u16(1) + u16(0) + u16(0) + u16(0) + u16(0) +
                 u16(1) + u16(3) + u16(next);
    }
    return records;
  }
  // Writes a node's schedule with a deleted record in front, for a pack to
  // remove.
  void write_schedule(int node, std::uint16_t next) const {
    dir_.write(home(node) + "/KELPDAY.DAT",
               field("OLD", 9) + field("OLD", 9) + u16(0) + std::string(14, '\0') + schedule(next));
  }
  std::string data(int node) const {
    return dir_.read(home(node) + "/KELPDAY.DAT").value_or("<none>");
  }
  // Checks that every display file holds the same text, one of `allowed`
  // (what the last run of either node shows).
  void expect_unmixed(const std::vector<std::string>& allowed) const {
    const std::string first = dir_.read("DISP/F0.BBS").value_or("<none>");
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), first), allowed.end()) << first;
    int mixed = 0;
    for (int f = 1; f < kFiles; ++f) {
      if (dir_.read("DISP/F" + std::to_string(f) + ".BBS") != first) ++mixed;
    }
    EXPECT_EQ(mixed, 0) << "display files not from the run that put F0.BBS (" << first << ")";
  }

 private:
  const ScratchDir& dir_;
};

}  // namespace kelpday::testing
