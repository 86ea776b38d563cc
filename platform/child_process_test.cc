#include "platform/child_process.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/scratch_dir.h"
#include "platform/stop_signals.h"

namespace kelpday {
namespace {

using testing::ScratchDir;

// In the last case $$ is the shell's own process number, so the shell kills itself and never gets
// to an exit status.
TEST(RunChild, ReportsExitStatusAndSignal) {
  struct Case {
    std::vector<std::string> argv;
    int status;
  } cases[] = {
      {{"/bin/sh", "-c", "exit 0"}, 0},
      {{"/bin/sh", "-c", "exit 3"}, 3},
      {{"sh", "-c", "exit 7"}, 7},  // looked up on PATH
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    ChildRun run = run_child(c.argv);
    EXPECT_TRUE(run.started) << c.argv.back();
    EXPECT_EQ(run.status, c.status) << c.argv.back();
  }
}

TEST(RunChild, PassesArgumentsUnsplit) {
  ScratchDir dir;
  // Blanks, quotes and shell syntax in an argument reach the child unchanged.
  const std::string odd = "a b\"c';$(touch hacked) *";
  // After the script, "sh" becomes $0 and the odd text $1. The quotes around $1 keep the shell
  // from splitting it, so a difference in the output would come from the way it was passed.
  ChildRun run = run_child({"/bin/sh", "-c", "printf '%s' \"$1\" > out", "sh", odd});
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(dir.read("out").value_or(""), odd);
  // This file would exist if a shell had run the $(...) part.
  EXPECT_FALSE(dir.exists("hacked"));
}

TEST(RunChild, MissingProgramIsNotStarted) {
  ScratchDir dir;
  // The first name has a slash and is started as a path, the second is searched for on PATH; both
  // ways must report ENOENT.
  for (const char* name : {"./no-such-program", "no-such-program-kelpday"}) {
    ChildRun run = run_child({name});
    EXPECT_FALSE(run.started) << name;
    EXPECT_EQ(run.err, ENOENT) << name;
  }
  EXPECT_FALSE(run_child({}).started);
}

TEST(RunChild, ChildGetsDefaultSigintAndParentKeepsItsHandler) {
  struct sigaction ignore {};
  // Ignored in the parent beforehand, a state the child would inherit. It would then survive the
  // kill and exit with 5 instead of 130.
  ignore.sa_handler = SIG_IGN;
  struct sigaction old {};
  sigaction(SIGINT, &ignore, &old);
  // The child kills itself with SIGINT: with the default action it dies of it.
  ChildRun run = run_child({"/bin/sh", "-c", "kill -INT $$; exit 5"});
  EXPECT_EQ(run.status, 128 + SIGINT);
  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGINT, &old, nullptr);
}

TEST(RunChild, ChildOfAWriterGetsDefaultStopSignals) {
  // A writer's stop handlers are not the child's: it dies of each signal.
  StopSignals stop;
  for (const int sig : {SIGTERM, SIGHUP}) {
    const std::string kill = "kill -" + std::to_string(sig) + " $$; exit 5";
    EXPECT_EQ(run_child({"/bin/sh", "-c", kill}).status, 128 + sig) << sig;
  }
  EXPECT_EQ(stop_requested(), 0);
}

TEST(LocateProgram, BesideFirstThenPathInOrder) {
  ScratchDir dir;
  for (const char* d : {"self", "p1", "p2"}) dir.mkdir(d);
  auto make_exec = [&](const std::string& name, mode_t mode) {
    dir.write(name, "#!/bin/sh\n");
    ::chmod(dir.at(name).c_str(), mode);
  };
  make_exec("p1/tool", 0644);  // not executable: passed over
  make_exec("p2/tool", 0755);
  const std::string path_list = dir.at("p1") + ":" + dir.at("p2");
  EXPECT_EQ(locate_program("tool", dir.at("self"), path_list), dir.at("p2") + "/tool");
  // The same search now has a match in both places, and the one beside the program wins.
  make_exec("self/tool", 0755);
  EXPECT_EQ(locate_program("tool", dir.at("self"), path_list), dir.at("self") + "/tool");
  EXPECT_EQ(locate_program("tool", "", path_list), dir.at("p2") + "/tool");
  EXPECT_EQ(locate_program("other", dir.at("self"), path_list), "");
  EXPECT_EQ(locate_program("tool", "", ""), "");
  // A directory of that name is not a program.
  dir.mkdir("p1/dirtool");
  ::chmod(dir.at("p1/dirtool").c_str(), 0755);
  EXPECT_EQ(locate_program("dirtool", "", dir.at("p1")), "");
}

// Checks that the result is an existing directory, not which one it is.
TEST(SelfDirectory, HoldsThisTest) {
  const std::string self = self_directory();
  ASSERT_FALSE(self.empty());
  struct stat st;
  EXPECT_EQ(::stat(self.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace kelpday
