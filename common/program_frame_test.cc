#include "common/program_frame.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "common/error_testing.h"
#include "platform/file.h"
#include "platform/replacement_file.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

// Runs program_frame with the test's standard output on a scratch file
// (the frame closes descriptor 1), then gives the test its own back.
int framed(const std::function<int()>& body, const std::string& output_file) {
  // Each program has one run of the frame; in one test process the streams
  // forget the failures of the last one.
  std::fflush(stdout);
  std::clearerr(stdout);
  std::cout.clear();
  const int saved = ::dup(STDOUT_FILENO);
  const int fd = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  const int status = program_frame("test", 9, body);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  return status;
}

// What an allocation that fails does (a sanitizer's allocator would end the
// process on a real one).
[[noreturn]] void run_out_of_memory() { throw std::bad_alloc(); }

bool has_temporaries(const testing::ScratchDir& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    if (e.path().filename().string().starts_with(kReplacementTempPrefix)) return true;
  }
  return false;
}

TEST(ProgramFrame, OutOfMemoryIsLoggedCleanedUpAndStatusTwo) {
  testing::ScratchDir dir;
  testing::ErrorExitTrap trap;
  bool cleaned = false;
  error_init(
      "KELPDAY 2.20", kLogFileName, [&] { cleaned = true; }, nullptr, 1, 3, kKelpdayMessages);
  const int status = framed(
      [&]() -> int {
        ReplacementFile under_way;
        EXPECT_TRUE(under_way.begin("DISPLAY.BBS"));
        EXPECT_TRUE(has_temporaries(dir));
        run_out_of_memory();
      },
      dir.at("stdout"));
  EXPECT_EQ(status, kExitOutOfMemory);
  EXPECT_EQ(dir.read(kLogFileName), "KELPDAY 2.20: Out of Memory\r\n");
  EXPECT_TRUE(cleaned);
  EXPECT_FALSE(has_temporaries(dir));
  EXPECT_FALSE(dir.exists("DISPLAY.BBS"));
}

TEST(ProgramFrame, AStandardOutputThatFailsIsTheBodysFailure) {
  testing::ScratchDir dir;
  auto writes = [] {
    std::fputs("text\n", stdout);
    return 0;
  };
  EXPECT_EQ(framed(writes, dir.at("stdout")), 0);
  EXPECT_EQ(dir.read("stdout"), "text\n");
  EXPECT_EQ(framed(writes, "/dev/full"), 9);
  // A body that failed keeps its own status.
  EXPECT_EQ(framed(
                [] {
                  std::fputs("text\n", stdout);
                  return 75;
                },
                "/dev/full"),
            75);
  EXPECT_EQ(framed([] { return 0; }, "/dev/full"), 0);
}

TEST(ErrorHooksScope, AnExceptionRunsTheCleanUpWhileItsLocalsLive) {
  testing::ErrorExitTrap trap;
  std::string seen;
  try {
    std::string local = "alive";
    error_init(
        "X", kLogFileName, [&local, &seen] { seen = local; }, [](const std::string&) {}, 0, 1,
        kKdypackMessages);
    const ErrorHooksScope scope;
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
  }
  EXPECT_EQ(seen, "alive");
  EXPECT_FALSE(error_state().cleanup_hook);
  EXPECT_FALSE(error_state().display_hook);

  // Left without an exception, the hooks stay for error_exit.
  {
    error_init(
        "X", kLogFileName, [] {}, nullptr, 0, 1, kKdypackMessages);
    const ErrorHooksScope scope;
  }
  EXPECT_TRUE(error_state().cleanup_hook);
}

// Hooks installed by the scope are there inside it and gone after it, left
// by a return or by an exception (which runs the clean-up first).
TEST(ErrorHooksScope, HooksItInstallsLeaveWithIt) {
  testing::ErrorExitTrap trap;
  error_init("X", kLogFileName, nullptr, nullptr, 0, 1, kKdypackMessages);
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "left by an exception" : "left by a return");
    int cleanups = 0;
    std::string told;
    try {
      const ErrorHooksScope scope({[&cleanups] { ++cleanups; }, [](const std::string&) {},
                                   [&told](const std::string& reason) { told = reason; }});
      EXPECT_TRUE(error_state().cleanup_hook);
      EXPECT_TRUE(error_state().display_hook);
      ASSERT_TRUE(error_state().log_failure_hook);
      error_state().log_failure_hook("LOG: reason");
      if (throws) throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(told, "LOG: reason");
    EXPECT_EQ(cleanups, throws ? 1 : 0);
    EXPECT_FALSE(error_state().cleanup_hook);
    EXPECT_FALSE(error_state().display_hook);
    EXPECT_FALSE(error_state().log_failure_hook);
  }
}

}  // namespace
}  // namespace kelpday
