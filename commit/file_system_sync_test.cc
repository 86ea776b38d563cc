// Where one syncfs stands in for an fsync of each file: kernels from 5.8,
// the local file systems named, nothing else.
#include "commit/file_system_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace kelpday {
namespace {

TEST(FileSystemSync, KernelReleasesFrom58ReportErrors) {
  const struct {
    const char* release;
    bool reports;
  } cases[] = {
      {"5.8.0", true},   {"5.10.0-28-amd64", true},  {"6.1.0-18-amd64", true},   {"10.0", true},
      {"5.7.19", false}, {"4.19.0-26-amd64", false}, {"3.10.0-1160.el7", false}, {"5", false},
      {"", false},       {"five.eight", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(kernel_reports_syncfs_errors(c.release), c.reports) << c.release;
}

TEST(FileSystemSync, OnlyTheLocalFileSystemsNamedAreTrusted) {
  const struct {
    const char* what;
    long long f_type;
    bool trusted;
  } cases[] = {
      {"ext4", 0xEF53, true},      {"xfs", 0x58465342, true},
      {"btrfs", 0x9123683E, true}, {"f2fs", 0xF2F52010, true},
      {"tmpfs", 0x01021994, true}, {"btrfs as a negative word", static_cast<int>(0x9123683E), true},
      {"nfs", 0x6969, false},      {"smb2", 0xFE534D42, false},
      {"fuse", 0x65735546, false}, {"overlayfs", 0x794C7630, false},
      {"9p", 0x01021997, false},   {"zero", 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(syncfs_trusted_type(c.f_type), c.trusted) << c.what;
}

TEST(FileSystemSync, ABadDescriptorIsNotSound) {
  EXPECT_FALSE(syncfs_is_sound(-1));
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_FALSE(syncfs_is_sound(fd));
}

}  // namespace
}  // namespace kelpday
