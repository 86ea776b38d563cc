// Test fixture: runs code in a child process of its own, so that what it
// changes for its process (the limits of open files, its mounts) ends with
// it, and gives that child mounts of its own: as root in a private mount
// namespace, without root through a user namespace as well.
#pragma once

#include <functional>
#include <string>

namespace kelpday::testing {

// Runs `body` in a forked child and fails the test when a check of the
// child failed (its failures are printed where it runs) or it did not end
// by itself.
void in_child_process(const std::function<void()>& body);

// In such a child: mounts of its own that no other process sees; false,
// with the reason, when they cannot be had.
bool private_mounts(std::string& why);
// A fresh tmpfs on a directory: a file system of its own.
bool mount_tmpfs(const std::string& dir, std::string& why);
// A directory made read-only where it is (a read-only bind mount on
// itself): nothing can be made, renamed or removed in it, also by root.
bool bind_read_only(const std::string& dir, std::string& why);

}  // namespace kelpday::testing
