#include "platform/lock_wait.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <ios>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

TEST(LockWait, HeldBusyOrFailed) {
  testing::ScratchDir dir;
  dir.write("LOCK", "");
  // Two opens of one file: flock holds between open file descriptions.
  const int mine = ::open(dir.at("LOCK").c_str(), O_RDWR);
  const int other = ::open(dir.at("LOCK").c_str(), O_RDWR);
  ASSERT_GE(mine, 0);
  ASSERT_GE(other, 0);
  const auto now = std::chrono::steady_clock::now();
  int err = 0;
  EXPECT_EQ(wait_for_flock(other, now, err), LockStatus::held);
  EXPECT_EQ(wait_for_flock(mine, now, err), LockStatus::busy);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(::flock(other, LOCK_UN), 0);
  EXPECT_EQ(wait_for_flock(mine, now, err), LockStatus::held);
  EXPECT_EQ(wait_for_flock(-1, now, err), LockStatus::failed);
  EXPECT_EQ(err, EBADF);
  ::close(mine);
  ::close(other);
}

TEST(LockWait, TheReportSaysWhatWasDoneAfterBusyOnly) {
  struct Case {
    LockStatus last;
    int waited;
    const char* report;
  };
  const Case cases[] = {
      {LockStatus::busy, 60, "X is held; nothing was changed (waited 60 s)"},
      {LockStatus::busy, 0, "X is held; nothing was changed"},
      {LockStatus::failed, 60, "X is held"},
      {LockStatus::held, 5, "X is held"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lock_report(c.last, "X is held", c.waited), c.report) << c.waited;
  }
}

// Read and write for the owner, and for the group and others when they may
// write the directory; reading or searching it gives nothing.
TEST(LockFileMode, ReadAndWriteForEachClassThatMayWriteTheDirectory) {
  const struct {
    mode_t dir;
    mode_t lock;
  } cases[] = {{0755, 0600}, {0555, 0600}, {02775, 0660}, {0757, 0606}, {01777, 0666}};
  for (const auto& c : cases) {
    struct stat dir {};
    dir.st_mode = S_IFDIR | c.dir;
    EXPECT_EQ(lock_file_mode(dir), c.lock) << std::oct << c.dir;
  }
}

}  // namespace
}  // namespace kelpday
