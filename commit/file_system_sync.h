// Whether a whole file system may be flushed with one syncfs in place of an
// fsync of each new file, as a group commit does (group_disk_files.h).
//
// syncfs(fd) writes back every dirty file of the file system that holds fd
// and, since Linux 5.8, fails when any write-back on that file system failed
// since fd was opened (the file system's error sequence). Before 5.8 it
// returns 0 whatever failed, so only an fsync of each file finds a lost
// write. The file systems it is used on are local ones whose write-back
// errors reach that sequence through the page cache and whose sync_fs
// commits what was written: ext2/3/4, XFS, Btrfs, F2FS, and tmpfs (memory:
// nothing to write). Everything else is flushed file by file:
//   - NFS, SMB/CIFS, Ceph, 9p and other network file systems: a write
//     error may only come back from the server on fsync or close of that
//     file, and fsync is what asks the server to commit to stable storage;
//   - FUSE: syncfs reaches the daemon only on newer kernels and only when
//     it implements it, while fsync always does;
//   - overlayfs and other stacked file systems: syncfs is passed on to the
//     layers below, and how their errors come back has changed between
//     kernel versions;
//   - anything not named above, which nobody has checked.
// syncfs also writes back other programs' pending writes on that file
// system, and a failure of one of theirs fails it: the caller then flushes
// its own files one by one, and only those decide.
#pragma once

#include <string_view>

namespace kelpday {

// Whether a kernel release ("6.1.0-18-amd64") is 5.8 or later.
bool kernel_reports_syncfs_errors(std::string_view release);

// Whether a file system of this statfs type is one that syncfs is used on.
bool syncfs_trusted_type(long long f_type);

// Both, for the file system that holds an open descriptor on this kernel.
bool syncfs_is_sound(int fd);

}  // namespace kelpday
