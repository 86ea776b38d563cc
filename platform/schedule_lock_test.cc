#include "platform/schedule_lock.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;

TEST(ScheduleLock, OneHolderAtATimeAndTheFileStays) {
  ScratchDir dir;
  ScheduleLock first;
  ASSERT_EQ(first.acquire(0ms), ScheduleLock::Status::held);
  EXPECT_TRUE(first.held());

  // Each lock is its own open file, so a second one in this process
  // conflicts as another process's would.
  ScheduleLock second;
  EXPECT_EQ(second.acquire(0ms), ScheduleLock::Status::busy);
  EXPECT_FALSE(second.held());
  // rfind with position 0 can match only at the very start, so this is a prefix test. What follows
  // the process id is left open.
  EXPECT_EQ(second.holder().rfind("process " + std::to_string(::getpid()), 0), 0u)
      << second.holder();
  EXPECT_NE(second.message().find("the schedule is busy: KELPDAY.LCK is held by process "),
            std::string::npos)
      << second.message();

  first.release();
  // An object that was told busy keeps no claim and can simply be tried again.
  EXPECT_EQ(second.acquire(0ms), ScheduleLock::Status::held);
  EXPECT_TRUE(dir.exists("KELPDAY.LCK"));
  second.release();
  EXPECT_TRUE(dir.exists("KELPDAY.LCK"));
}

TEST(ScheduleLock, FoundUnderAnyLetterCase) {
  ScratchDir dir;
  dir.write("kelpday.lck", "");
  ScheduleLock lock;
  ASSERT_EQ(lock.acquire(0ms), ScheduleLock::Status::held);
  // The existing spelling was used and no second file made. Two spellings would be two inodes, and
  // two programs could then each hold a lock.
  EXPECT_FALSE(dir.exists("KELPDAY.LCK"));
  ScheduleLock other;
  EXPECT_EQ(other.acquire(0ms), ScheduleLock::Status::busy);
}

TEST(ScheduleLock, DiesWithItsHolder) {
  ScratchDir dir;
  // The pipes put the two processes in step: the child reports on ready once it has tried the
  // lock, and stays alive until the parent writes to go.
  int ready[2];
  int go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child makes no test assertions, it only sends its result as one byte. Its _exit runs no
  // destructors, so neither the lock nor the scratch directory is cleaned up from here.
  if (child == 0) {
    ScheduleLock lock;
    const char ok = lock.acquire(0ms) == ScheduleLock::Status::held ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = ::write(ready[1], &ok, 1);
    char c;
    n = ::read(go[0], &c, 1);
    ::_exit(0);  // without a release: the kernel drops the lock
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  ScheduleLock lock;
  EXPECT_EQ(lock.acquire(0ms), ScheduleLock::Status::busy);
  EXPECT_EQ(lock.holder().rfind("process " + std::to_string(child), 0), 0u) << lock.holder();
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child has been waited for, so its descriptors are closed and a single try is enough.
  EXPECT_EQ(lock.acquire(0ms), ScheduleLock::Status::held);
}

TEST(ScheduleLock, ALockFileThatIsNotItselfAloneIsRefusedAndUntouched) {
  struct Case {
    const char* what;
    void (*make)(const ScratchDir&);
    int err;
    const char* told;  // after "cannot lock the schedule: "
  };
  const Case cases[] = {
      {"directory", [](const ScratchDir& d) { d.mkdir("KELPDAY.LCK"); }, EISDIR,
       "KELPDAY.LCK: Is a directory"},
      {"symbolic link",
       [](const ScratchDir& d) {
         d.write("elsewhere", "other file");
         ASSERT_EQ(::symlink("elsewhere", d.at("KELPDAY.LCK").c_str()), 0);
       },
       ELOOP, "KELPDAY.LCK is a symbolic link: refused"},
      {"hard link",
       [](const ScratchDir& d) {
         d.write("elsewhere", "other file");
         ASSERT_EQ(::link(d.at("elsewhere").c_str(), d.at("KELPDAY.LCK").c_str()), 0);
       },
       EMLINK, "KELPDAY.LCK is a file of 2 names (hard links), not the lock file alone: refused"},
      {"FIFO",
       [](const ScratchDir& d) { ASSERT_EQ(::mkfifo(d.at("KELPDAY.LCK").c_str(), 0600), 0); },
       EINVAL, "KELPDAY.LCK is not a regular file (a FIFO): refused"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    c.make(dir);
    ScheduleLock lock;
    EXPECT_EQ(lock.acquire(0ms), ScheduleLock::Status::failed) << c.what;
    EXPECT_EQ(lock.failure().name, "KELPDAY.LCK") << c.what;
    EXPECT_EQ(lock.failure().err, c.err) << c.what;
    EXPECT_EQ(lock.message(), std::string("cannot lock the schedule: ") + c.told) << c.what;
    if (dir.exists("elsewhere")) {
      EXPECT_EQ(dir.read("elsewhere"), "other file") << c.what;
    }
  }
}

TEST(ScheduleLock, TheHoldersIdIsWrittenOverTheStartNeverTruncating) {
  ScratchDir dir;
  dir.write("KELPDAY.LCK", "99999999999\nrest");
  ScheduleLock lock;
  ASSERT_EQ(lock.acquire(0ms), ScheduleLock::Status::held);
  const std::string pid = std::to_string(::getpid()) + "\n";
  const std::string text = dir.read("KELPDAY.LCK").value();
  EXPECT_EQ(text.size(), 16u);
  EXPECT_EQ(text.substr(0, pid.size()), pid);
  lock.release();

  // A lock file of another user's locks, and keeps what it holds, also
  // when this user may write it.
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root, to give a file to another user";
  dir.write("KELPDAY.LCK", "1\n");
  ASSERT_EQ(::chown(dir.at("KELPDAY.LCK").c_str(), 65533, 65533), 0);
  ASSERT_EQ(::chmod(dir.at("KELPDAY.LCK").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::seteuid(65534), 0);
  effective_ids_changed();
  const ScheduleLock::Status status = lock.acquire(0ms);
  lock.release();
  ASSERT_EQ(::seteuid(0), 0);
  effective_ids_changed();
  EXPECT_EQ(status, ScheduleLock::Status::held);
  EXPECT_EQ(dir.read("KELPDAY.LCK"), "1\n");
}

TEST(ParseWaitSeconds, WholeSecondsUpToADay) {
  EXPECT_EQ(parse_wait_seconds("0"), 0);
  EXPECT_EQ(parse_wait_seconds("60"), 60);
  EXPECT_EQ(parse_wait_seconds("86400"), 86400);
  // 86400 is 24 * 60 * 60, the last value taken, so 86401 is the first one refused for its size.
  for (const char* bad : {"", "-1", "1.5", "86401", "abc", "5s", "999999"}) {
    EXPECT_FALSE(parse_wait_seconds(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace kelpday
