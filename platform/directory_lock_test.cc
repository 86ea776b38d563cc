#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/descriptor_room.h"
#include "platform/permission_checks.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;
using testing::with_permission_checks;
using Status = DirectoryLocks::Status;

class DirectoryLocksTest : public ::testing::Test {
 protected:
  DirectoryLocksTest() {
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    dir_.write("FILE", "");
  }
  // "process 1234 (name)" of this process, the holder of the tests' locks.
  static std::string this_process() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return "process " + std::to_string(::getpid()) + " (" + name + ")";
  }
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
    EXPECT_EQ(other.busy_directory(), c.busy);
    if (c.status == Status::busy) {
      EXPECT_EQ(other.held(), 0u);
      EXPECT_EQ(other.report(0), std::string("the directory ") + c.busy +
                                     " is busy: its lock is held by " + this_process() +
                                     ", a writer of another schedule; nothing was changed");
      holder.release();
      EXPECT_EQ(other.acquire(c.other, 0ms), Status::held);
    }
  }
}

TEST_F(DirectoryLocksTest, OneDirectoryUnderTwoNamesIsLockedOnce) {
  const std::size_t before = descriptor_room().value().open;
  {
    DirectoryLocks locks;
    ASSERT_EQ(locks.acquire({"DISP\\", "disp", "KDAT\\", "DISP/../DISP/"}, 0ms), Status::held);
    EXPECT_EQ(locks.held(), 2u);
    // One descriptor for each directory, whatever its names.
    EXPECT_EQ(descriptor_room().value().open, before + 2);
    // Taken again, as a manager takes them at each Rotate: none is left over.
    ASSERT_EQ(locks.acquire({"DISP\\", "disp"}, 0ms), Status::held);
    EXPECT_EQ(descriptor_room().value().open, before + 1);
  }
  EXPECT_EQ(descriptor_room().value().open, before);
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

// The check of a directory closed to its owner, also as root.
void without_permission_overrides(const std::function<void()>& body) {
  ASSERT_TRUE(with_permission_checks(body));
}

// Runs `body` with no descriptor left to open: the soft limit of open
// files set to the lowest free descriptor, the limit restored after.
void without_free_descriptors(const std::function<void()>& body) {
  struct rlimit was {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
  const int lowest = ::dup(0);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  struct rlimit none = was;
  none.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  body();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &was), 0);
}

// A directory that cannot be opened fails the lock, and no other is held;
// the directories are those a run holds (held_directory.h), as a run's are.
TEST_F(DirectoryLocksTest, ADirectoryThatCannotBeOpenedFailsWithTheReason) {
  dir_.mkdir("SHUT");
  ASSERT_EQ(::chmod("SHUT", 0300), 0);
  struct Case {
    const char* what;
    void (*within)(const std::function<void()>&);
    const char* message;
  };
  const Case cases[] = {
      {"a directory that may not be read", &without_permission_overrides,
       "cannot lock the directory SHUT: Permission denied"},
      {"no descriptor left", &without_free_descriptors,
       "cannot lock the directory DISP: Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeldDirectories held;
    ASSERT_TRUE(held.hold("DISP"));
    ASSERT_TRUE(held.hold("SHUT"));
    DirectoryLocks locks;
    Status status = Status::held;
    c.within([&] { status = locks.acquire({"DISP", "SHUT"}, 0ms, &held); });
    EXPECT_EQ(status, Status::failed);
    EXPECT_EQ(locks.held(), 0u);
    EXPECT_EQ(locks.message(), c.message);
    DirectoryLocks disp;
    EXPECT_EQ(disp.acquire({"DISP"}, 0ms, &held), Status::held);
  }
  ::chmod("SHUT", 0700);
}

// The lock file is the directory owner's, of its group, open to exactly
// those who may write the directory; a flock on the directory itself (which
// anyone who may read it can take) no longer stops a writer.
TEST_F(DirectoryLocksTest, TheLockFileIsOpenOnlyToThoseWhoMayWriteTheDirectory) {
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root, to own files as other users";
  struct Case {
    mode_t dir_mode;
    mode_t lock_mode;
  };
  for (const Case& c : {Case{0755, 0600}, Case{02775, 0660}, Case{0777, 0666}}) {
    SCOPED_TRACE(c.dir_mode);
    std::filesystem::remove_all("BBS");
    dir_.mkdir("BBS");
    ASSERT_EQ(::chown("BBS", 65534, 4242), 0);
    ASSERT_EQ(::chmod("BBS", c.dir_mode), 0);
    const int reader = ::open("BBS", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(::flock(reader, LOCK_EX | LOCK_NB), 0);
    DirectoryLocks locks;
    EXPECT_EQ(locks.acquire({"BBS"}, 0ms), Status::held);
    EXPECT_EQ(locks.held(), 1u);
    ::close(reader);
    struct stat st {};
    ASSERT_EQ(::lstat("BBS/.KELPDAY.LCK", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.lock_mode);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 4242u);
    EXPECT_EQ(dir_.read("BBS/.KELPDAY.LCK"), std::to_string(::getpid()) + "\n");
  }
}

TEST_F(DirectoryLocksTest, ALockFileThatIsALinkIsRefusedWithTheReason) {
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string message;
  };
  const Case cases[] = {
      {"a symbolic link", [] { ASSERT_EQ(::symlink("../FILE", "DISP/.KELPDAY.LCK"), 0); },
       "cannot lock the directory DISP\\.KELPDAY.LCK: a symbolic link: refused"},
      {"a hard link", [] { ASSERT_EQ(::link("FILE", "DISP/.KELPDAY.LCK"), 0); },
       "cannot lock the directory DISP\\.KELPDAY.LCK: a file of 2 names (hard links), not the "
       "lock file alone: refused"},
      {"a FIFO", [] { ASSERT_EQ(::mkfifo("DISP/.KELPDAY.LCK", 0600), 0); },
       "cannot lock the directory DISP\\.KELPDAY.LCK: not a regular file (a FIFO): refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("DISP/.KELPDAY.LCK");
    c.make();
    DirectoryLocks locks;
    EXPECT_EQ(locks.acquire({"KDAT", "DISP"}, 0ms), Status::failed);
    EXPECT_EQ(locks.held(), 0u);
    EXPECT_EQ(locks.message(), c.message);
    EXPECT_EQ(dir_.read("FILE"), "");
  }
}

}  // namespace
}  // namespace kelpday
