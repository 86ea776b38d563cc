// Single fault points that the sweep found faulty once, each kept as a
// test of its own in the everyday suite: the fault at the first call of a
// class on one file, and what the program must say about it; and the
// failed flush of the records through both front ends of the run.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/scratch_dir.h"
#include "tests/sweep/fault_sweep.h"
#include "tests/sweep/manager_operations.h"

namespace kelpday::testing {
namespace {
namespace fs = std::filesystem;

struct Case {
  const char* name;
  Operation (*make)();
  const char* call_class;
  const char* file;  // the call is the first of its class on this file
                     // ("X-": on a file whose name starts so)
  const char* action;
  const char* says;  // what the program shows
};

const Case kCases[] = {
    // A change is flushed to the disk before the command says it is done.
    {"EditFlushFails", &manager_edit, "sync", "KELPDAY.DAT", "EIO", "Error writing KELPDAY.DAT"},
    {"DeleteFlushFails", &manager_delete, "sync", "KELPDAY.DAT", "EIO",
     "Error writing KELPDAY.DAT"},
    {"AddFlushFails", &manager_add, "sync", "KELPDAY.DAT", "EIO", "Error writing KELPDAY.DAT"},
    // Config that cannot read the file says so instead of doing nothing.
    {"ConfigReadFails", &manager_config_save, "read", "KELPDAY.CFG", "EIO",
     "Error reading KELPDAY.CFG"},
    // A fatal File I/O Error names the file and the reason once the
    // terminal is given back.
    {"AddReopenFails", &manager_add, "open", "KELPDAY.DAT", "EIO",
     "File I/O Error: KELPDAY.DAT: Input/output error"},
    // The configuration file replaced through a write that fails is kept.
    {"ConfigWriteFails", &manager_config_save, "write", ".kelpday-", "ENOSPC",
     "Error writing KELPDAY.CFG"},
    {"ConfigDirectoryFlushFails", &manager_config_save, "sync", ".", "EIO",
     "Error writing KELPDAY.CFG"},
};

// The number of the first call of a class on a file (a prefix of its name)
// in the shim's log; 0 when there is none.
long first_call(const std::string& log, const std::string& call_class, const std::string& file) {
  std::istringstream in(log);
  std::string c, path;
  long n = 0;
  while (in >> c >> n >> path) {
    in.ignore(1000, '\n');
    const bool prefix = !file.empty() && file.back() == '-';
    if (c == call_class && (path == file || (prefix && path.rfind(file, 0) == 0))) return n;
  }
  return 0;
}

class FaultPoint : public ::testing::TestWithParam<Case> {};

TEST_P(FaultPoint, IsSaidAndTheFilesStayWhole) {
  const Case& c = GetParam();
  const Operation op = c.make();
  ScratchDir scratch;
  const auto [root, log, old_tree, clean] = counted_run(op, scratch.path());
  ASSERT_EQ(clean.status, 0) << clean.report;
  const long at = first_call(read_all(log), c.call_class, c.file);
  ASSERT_GT(at, 0) << "no " << c.call_class << " of " << c.file << ":\n" << read_all(log);

  restore(root, old_tree);
  fs::remove(log);
  const RunResult r =
      op.run(root, fault_env(root, {c.call_class, at, c.action}, log, op.from_first_key));
  ASSERT_NE(read_all(log).find(" INJECTED"), std::string::npos);
  EXPECT_NE(r.report.find(c.says), std::string::npos) << r.report;
  const Tree now = snapshot(root);
  EXPECT_EQ(now.at("KELPDAY.CFG").size(), 124u);
  EXPECT_EQ(now.at("KELPDAY.DAT").size() % 34, 0u);
  for (const auto& [path, bytes] : now) EXPECT_TRUE(old_tree.count(path)) << "left " << path;
}

INSTANTIATE_TEST_SUITE_P(Manager, FaultPoint, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

// KELPDAY.DAT's flush at the end of a run fails: through either front end
// of the run the run fails with the OS's reason, and KELPDAY.RUN keeps the
// last run's date, so that today is not taken as done.
TEST(RunFlush, AFailedFlushOfTheRecordsFailsTheRunAndRecordsNoDate) {
  struct FrontEnd {
    const char* name;
    Operation (*make)();
    const char* says;  // before the OS's reason
  };
  const FrontEnd front_ends[] = {
      {"kelpday --run", &rotate_by_run, "kelpday: cannot flush the schedule: KELPDAY.DAT: "},
      {"File > Rotate", &manager_rotate, "File I/O Error: KELPDAY.DAT: "},
  };
  for (const FrontEnd& f : front_ends) {
    SCOPED_TRACE(f.name);
    const Operation op = f.make();
    ScratchDir scratch;
    const auto [root, log, old_tree, clean] = counted_run(op, scratch.path());
    ASSERT_EQ(clean.status, 0) << clean.report;
    ASSERT_NE(snapshot(root).at("KELPDAY.RUN"), old_tree.at("KELPDAY.RUN"));
    const long at = first_call(read_all(log), "sync", "KELPDAY.DAT");
    ASSERT_GT(at, 0) << read_all(log);

    restore(root, old_tree);
    fs::remove(log);
    const RunResult r = op.run(root, fault_env(root, {"sync", at, "EIO"}, log, op.from_first_key));
    ASSERT_NE(read_all(log).find(" INJECTED"), std::string::npos);
    EXPECT_EQ(r.status, 2) << r.report;
    EXPECT_NE(r.report.find(f.says + std::string(std::strerror(EIO))), std::string::npos)
        << r.report;
    EXPECT_EQ(snapshot(root).at("KELPDAY.RUN"), old_tree.at("KELPDAY.RUN"));
  }
}

}  // namespace
}  // namespace kelpday::testing
