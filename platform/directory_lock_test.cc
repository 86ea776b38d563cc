/*
 * Tests DirectoryLocks on real directories in a scratch directory, with two or more objects
 * competing inside one process. Nearly all calls wait 0 ms, so a conflict shows at once as busy
 * and no test sleeps. The names are relative and are looked up from the current directory.
 */
#include "platform/directory_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;
using Status = DirectoryLocks::Status;

class DirectoryLocksTest : public ::testing::Test {
 protected:
  DirectoryLocksTest() {
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    // A plain file: opening it as a directory gives ENOTDIR, so acquire() passes over it.
    dir_.write("FILE", "");
  }
  // On a failed stat the expectation is recorded and 0 is returned, as st starts zeroed.
  static ino_t inode(const char* name) {
    struct stat st {};
    EXPECT_EQ(::stat(name, &st), 0) << name;
    return st.st_ino;
  }
  ScratchDir dir_;
};

// Each DirectoryLocks opens its own descriptions, so two in this process
// conflict as two processes' would.
TEST_F(DirectoryLocksTest, AWriterWaitsOnlyForTheDirectoriesItShares) {
  struct Case {
    std::vector<std::string> holder;
    std::vector<std::string> other;
    Status status;
    const char* busy;  // the directory named after busy
  };
  // A conflict depends on the directory, not on its spelling: "disp/" meets "DISP\", and "DISP\.."
  // meets ".". One shared directory is enough, as with KDAT. Names that lock nothing still end as
  // held.
  const Case cases[] = {
      {{"DISP\\"}, {"DISP\\"}, Status::busy, "DISP\\"},
      {{"DISP\\"}, {"disp/"}, Status::busy, "disp/"},
      {{"DISP\\", "KDAT\\"}, {"KDAT\\"}, Status::busy, "KDAT\\"},
      {{""}, {"."}, Status::busy, "."},
      {{"."}, {"DISP\\.."}, Status::busy, "DISP\\.."},
      {{"DISP\\"}, {"KDAT\\"}, Status::held, ""},
      {{"DISP\\"}, {"NOWHERE\\", "FILE\\"}, Status::held, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder[0] + " / " + c.other[0]);
    DirectoryLocks holder;
    ASSERT_EQ(holder.acquire(c.holder, 0ms), Status::held);
    DirectoryLocks other;
    EXPECT_EQ(other.acquire(c.other, 0ms), c.status);
    // The name reported is the one the waiting side passed, not the holder's: "disp/" where the
    // holder said "DISP\".
    EXPECT_EQ(other.busy_directory(), c.busy);
    if (c.status == Status::busy) {
      EXPECT_EQ(other.held(), 0u);
      EXPECT_EQ(other.report(0), std::string("the directory ") + c.busy +
                                     " is busy: a writer of another schedule holds it;"
                                     " nothing was changed");
      holder.release();
      // The same object can try again after busy.
      EXPECT_EQ(other.acquire(c.other, 0ms), Status::held);
    }
  }
}

TEST_F(DirectoryLocksTest, OneDirectoryUnderTwoNamesIsLockedOnce) {
  DirectoryLocks locks;
  // Three of the four names lead to DISP, so two locks remain. If the repeats stayed, the object
  // would be busy against itself.
  ASSERT_EQ(locks.acquire({"DISP\\", "disp", "KDAT\\", "DISP/../DISP/"}, 0ms), Status::held);
  EXPECT_EQ(locks.held(), 2u);
  DirectoryLocks none;
  ASSERT_EQ(none.acquire({"NOWHERE", "FILE"}, 0ms), Status::held);
  EXPECT_EQ(none.held(), 0u);
}

TEST_F(DirectoryLocksTest, ABusyWriterKeepsNoneOfItsDirectories) {
  DirectoryLocks kdat;
  ASSERT_EQ(kdat.acquire({"KDAT"}, 0ms), Status::held);
  DirectoryLocks both;
  // If DISP sorts first, it is locked before KDAT turns out busy and must be given up again; the
  // last acquire below shows that it is free.
  EXPECT_EQ(both.acquire({"DISP", "KDAT"}, 0ms), Status::busy);
  EXPECT_EQ(both.busy_directory(), "KDAT");
  DirectoryLocks disp;
  EXPECT_EQ(disp.acquire({"DISP"}, 0ms), Status::held);
}

TEST_F(DirectoryLocksTest, TakenInInodeOrderWhateverOrderTheyAreNamed) {
  DirectoryLocks holder;
  ASSERT_EQ(holder.acquire({"DISP", "KDAT"}, 0ms), Status::held);
  // Both directories lie in one scratch directory, so the device is equal and the inode alone
  // decides the order.
  const char* first = inode("DISP") < inode("KDAT") ? "DISP" : "KDAT";
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"DISP", "KDAT"}, std::vector<std::string>{"KDAT", "DISP"}}) {
    DirectoryLocks other;
    EXPECT_EQ(other.acquire(names, 0ms), Status::busy);
    EXPECT_EQ(other.busy_directory(), first) << names[0];
  }
}

TEST_F(DirectoryLocksTest, ADirectoryThatCannotBeOpenedFailsWithTheReason) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  dir_.mkdir("SHUT");
  // Write and search permission without read: opening with O_RDONLY gives EACCES.
  ASSERT_EQ(::chmod("SHUT", 0300), 0);
  DirectoryLocks locks;
  EXPECT_EQ(locks.acquire({"DISP", "SHUT"}, 0ms), Status::failed);
  EXPECT_EQ(locks.held(), 0u);
  EXPECT_EQ(locks.message(), "cannot lock the directory SHUT: Permission denied");
  DirectoryLocks disp;
  // DISP was opened before SHUT failed, but no flock is tried until every directory is open.
  EXPECT_EQ(disp.acquire({"DISP"}, 0ms), Status::held);
  ::chmod("SHUT", 0700);
}

}  // namespace
}  // namespace kelpday
