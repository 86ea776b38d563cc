// One schedule, several programs: the timer's run, the packer and the
// converter take the schedule lock, wait for it or give up with 75, and a
// run treats every fault of the data file as a fault. Several schedules on
// one display directory: their runs take turns at it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/directory_lock.h"
#include "platform/schedule_lock.h"
#include "platform/scratch_dir.h"
#include "tests/sharing/two_nodes.h"
#include "tests/tools/program.h"
#include "tests/tools/records.h"

namespace kelpday::testing {
namespace {

using namespace std::chrono_literals;

// A rotation on every run, of two alternatives, .BBS only.
std::string each_run(const std::string& name, std::uint16_t next_index) {
  return field(name, 9) + field(name, 9) + u16(1) + u16(0) + u16(0) + u16(0) + u16(0) + u16(1) +
         u16(2) + u16(next_index);
}
std::string deleted(const std::string& name) {
  return field(name, 9) + field(name, 9) + u16(0) + std::string(14, '\0');
}

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class SharingE2e : public ::testing::Test {
 protected:
  SharingE2e() {
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    dir_.write("KELPDAY.CFG", field("DISP\\", 61) + field("KDAT\\", 61) + u16(1));
    for (const char* name : {"NEWS", "MENU"}) {
      for (const char* n : {"0", "1"}) {
        dir_.write(std::string("KDAT/") + name + ".B" + n, std::string(name) + n);
      }
    }
  }
  Result run(std::vector<std::string> argv) {
    std::vector<std::string> cmd = {"sh", "-c",
                                    "exec \"$@\" 2>" + shell_quote(dir_.at("stderr.txt")), "sh"};
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    const Outcome o = run_program(cmd);
    return {o.status, o.output, dir_.read("stderr.txt").value_or("")};
  }
  static pid_t start(const std::vector<std::string>& argv) { return start_quietly(argv); }
  std::string data() const { return dir_.read("KELPDAY.DAT").value_or("<none>"); }

  ScratchDir dir_;
};

TEST_F(SharingE2e, EveryWriterGivesUpOnABusyScheduleAndChangesNothing) {
  const std::string schedule = each_run("NEWS", 0) + deleted("OLD");
  ScheduleLock holder;
  ASSERT_EQ(holder.acquire(0ms), ScheduleLock::Status::held);
  struct Writer {
    std::vector<std::string> argv;
    const char* program;
  } writers[] = {
      {{KELPDAY_PATH, "--run", "--wait", "0"}, "kelpday"},
      {{KDYPACK_PATH, "--wait=0"}, "kdypack"},
      {{KDYCVT_PATH, "-sKDAT", "-lY", "-w", "0"}, "kdycvt"},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.program);
    dir_.write("KELPDAY.DAT", schedule);
    const std::string config = dir_.read("KELPDAY.CFG").value();
    const Result r = run(w.argv);
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.err, std::string(w.program) +
                         ": the schedule is busy: KELPDAY.LCK is held by process " +
                         std::to_string(::getpid()) + " (sharing_e2e_tes); nothing was changed\n");
    EXPECT_EQ(data(), schedule);
    EXPECT_EQ(dir_.read("KELPDAY.CFG"), config);
    EXPECT_FALSE(dir_.exists("DISP/NEWS.BBS"));
    EXPECT_FALSE(dir_.exists("KDYTEMP.220"));
    EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  }
}

TEST_F(SharingE2e, AWaitingRunGoesOnWhenTheLockIsFree) {
  dir_.write("KELPDAY.DAT", each_run("NEWS", 0));
  ScheduleLock holder;
  ASSERT_EQ(holder.acquire(0ms), ScheduleLock::Status::held);
  const pid_t run = start({KELPDAY_PATH, "--run", "--wait", "30"});
  // While the lock is held the run changes nothing.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(dir_.exists("DISP/NEWS.BBS"));
  EXPECT_EQ(data(), each_run("NEWS", 0));
  holder.release();
  EXPECT_EQ(wait_for(run), 0);
  EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "NEWS0");
  EXPECT_EQ(data(), each_run("NEWS", 1));
}

TEST_F(SharingE2e, RunsAndPacksAtOnceLoseNothing) {
  // Whatever order the lock gives them, two runs and a pack leave the packed
  // schedule rotated twice.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    dir_.write("KELPDAY.DAT",
               deleted("A") + each_run("NEWS", 0) + deleted("B") + each_run("MENU", 1));
    ScheduleLock holder;
    ASSERT_EQ(holder.acquire(0ms), ScheduleLock::Status::held);
    const pid_t first = start({KELPDAY_PATH, "--run"});
    const pid_t pack = start({KDYPACK_PATH});
    const pid_t second = start({KELPDAY_PATH, "--run"});
    holder.release();
    EXPECT_EQ(wait_for(first), 0);
    EXPECT_EQ(wait_for(pack), 0);
    EXPECT_EQ(wait_for(second), 0);
    EXPECT_EQ(data(), each_run("NEWS", 0) + each_run("MENU", 1));
  }
}

TEST_F(SharingE2e, ARunWaitsForADisplayDirectoryAnotherScheduleHolds) {
  dir_.write("KELPDAY.DAT", each_run("NEWS", 0));
  DirectoryLocks other;
  ASSERT_EQ(other.acquire({"DISP"}, 0ms), DirectoryLocks::Status::held);
  for (const char* catch_up : {"--verbose", "--catch-up"}) {
    SCOPED_TRACE(catch_up);
    const Result r = run({KELPDAY_PATH, "--run", catch_up, "--wait=0"});
    EXPECT_EQ(r.status, 75);
    EXPECT_EQ(r.err, "kelpday: the directory DISP\\ is busy: its lock is held by process " +
                         std::to_string(::getpid()) +
                         " (sharing_e2e_tes), a writer of another schedule; nothing was changed\n");
    EXPECT_EQ(data(), each_run("NEWS", 0));
    EXPECT_FALSE(dir_.exists("DISP/NEWS.BBS"));
    EXPECT_FALSE(dir_.exists("KELPDAY.RUN"));
    EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  }
  // A run that waits goes on once the directory is free.
  const pid_t waiting = start({KELPDAY_PATH, "--run", "--wait", "30"});
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(dir_.exists("DISP/NEWS.BBS"));
  other.release();
  EXPECT_EQ(wait_for(waiting), 0);
  EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "NEWS0");
}

// A lock the system has no room for (ENOLCK) is a failure of the file
// system, not a busy schedule: exit 2, with the reason, and nothing changed.
TEST_F(SharingE2e, ALockTheSystemCannotGiveIsAnErrorNotBusy) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  // The directories are locked in inode order.
  const auto inode = [this](const char* d) {
    struct stat st {};
    EXPECT_EQ(::stat(dir_.at(d).c_str(), &st), 0) << d;
    return st.st_ino;
  };
  const std::string first = inode("DISP") < inode("KDAT") ? "DISP" : "KDAT";
  struct Case {
    const char* when;  // the flock made to fail: the schedule's, then a directory's
    std::string message;
  };
  const Case cases[] = {
      {"1", "kelpday: cannot lock the schedule: KELPDAY.LCK: No locks available\n"},
      {"2", "kelpday: cannot lock the directory " + first + "\\: No locks available\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    dir_.write("KELPDAY.DAT", each_run("NEWS", 0));
    const Result r = run(under_strace("flock", "ENOLCK", c.when, "", {KELPDAY_PATH, "--run"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(data(), each_run("NEWS", 0));
    EXPECT_FALSE(dir_.exists("DISP/NEWS.BBS"));
    EXPECT_FALSE(dir_.exists("KELPDAY.RUN"));
  }
}

// Runs and packs of two nodes that share a display directory start at once,
// round after round (see two_nodes.h): nothing mixed, nothing lost.
TEST_F(SharingE2e, TwoSchedulesOnOneDisplayDirectoryNeverMixTheirFiles) {
  const TwoNodes nodes(dir_);
  std::uint16_t next[3] = {0, 0, 0};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    std::vector<pid_t> started;
    for (int node : {1, 2}) {
      nodes.write_schedule(node, next[node]);
      const std::string home = "--directory=" + TwoNodes::home(node);
      // Odd rounds catch up (there is nothing to make up, but the run goes
      // that way).
      started.push_back(round % 2 == 0
                            ? start({KELPDAY_PATH, home, "--run", "--wait=30"})
                            : start({KELPDAY_PATH, home, "--run", "--catch-up", "--wait=30"}));
      started.push_back(start({KDYPACK_PATH, home, "--wait=30"}));
    }
    for (pid_t pid : started) EXPECT_EQ(wait_for(pid), 0);
    for (int node : {1, 2}) {
      next[node] = static_cast<std::uint16_t>((next[node] + 1) % 3);
      EXPECT_EQ(nodes.data(node), TwoNodes::schedule(next[node])) << "node " << node;
    }
    // The last run shows the alternative before its node's next one.
    nodes.expect_unmixed(
        {TwoNodes::shown(1, (next[1] + 2) % 3), TwoNodes::shown(2, (next[2] + 2) % 3)});
  }
}

// Runs kelpday --run with call number `when` of `calls` on KELPDAY.DAT made
// to fail; strace's log tells whether the run reached that call.
struct Injected {
  Result result;
  bool reached = false;
};

TEST_F(SharingE2e, EveryFaultOfTheDataFileEndsTheRunWithTwo) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  const std::string schedule = each_run("NEWS", 0) + deleted("X") + each_run("MENU", 1);
  const std::string data_path = std::filesystem::canonical(dir_.path()).string() + "/KELPDAY.DAT";
  int points = 0;
  for (const char* calls :
       {"read", "lseek,write,pwrite64", "fstat,newfstatat,statx", "openat", "fsync,fdatasync"}) {
    for (int when = 1;; ++when) {
      SCOPED_TRACE(std::string(calls) + " #" + std::to_string(when));
      ASSERT_LT(when, 50) << "the sweep does not end";
      dir_.write("KELPDAY.DAT", schedule);
      std::filesystem::remove(dir_.at("KELPDAY.LOG"));
      for (const char* f : {"DISP/NEWS.BBS", "DISP/MENU.BBS"}) std::filesystem::remove(dir_.at(f));
      const std::string log = dir_.at("strace.log");
      const Result r =
          run({"strace", "-f", "-o", log, "-E", "ASAN_OPTIONS=detect_leaks=0", "-P", data_path,
               "-e", std::string("trace=") + calls, "-e",
               std::string("inject=") + calls + ":error=EIO:when=" + std::to_string(when),
               KELPDAY_PATH, "--run"});
      const std::string trace = dir_.read("strace.log").value_or("");
      if (trace.find("(INJECTED)") == std::string::npos) {
        // The run did not make that many such calls: it must have ended well.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(data(), each_run("NEWS", 1) + deleted("X") + each_run("MENU", 0));
        break;
      }
      ++points;
      EXPECT_EQ(r.status, 2) << trace;
      EXPECT_NE(r.err.find("KELPDAY.DAT: Input/output error"), std::string::npos) << r.err;
      EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KELPDAY 2.20: File I/O Error\r\n");
    }
  }
  EXPECT_GT(points, 4);
}

TEST_F(SharingE2e, TheWriteBacksAreFlushedOnceBeforeTheRunEnds) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  dir_.write("KELPDAY.DAT", each_run("NEWS", 0) + each_run("MENU", 0));
  const std::string data_path = std::filesystem::canonical(dir_.path()).string() + "/KELPDAY.DAT";
  const Result r =
      run({"strace", "-f", "-o", dir_.at("strace.log"), "-E", "ASAN_OPTIONS=detect_leaks=0", "-P",
           data_path, "-e", "trace=fsync,fdatasync,pwrite64,write", KELPDAY_PATH, "--run"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string trace = dir_.read("strace.log").value();
  // Both records are written back, then one flush follows them.
  const std::size_t flush = trace.find("fsync(");
  ASSERT_NE(flush, std::string::npos) << trace;
  EXPECT_EQ(trace.find("fsync(", flush + 1), std::string::npos) << trace;
  EXPECT_EQ(trace.find("write", flush), std::string::npos) << trace;
  EXPECT_EQ(data(), each_run("NEWS", 1) + each_run("MENU", 1));
}

}  // namespace
}  // namespace kelpday::testing
