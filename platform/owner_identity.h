// Root acts as the owner of the system directory.
//
// Run as root (effective uid 0) in a system directory that another user
// owns, as a root cron line or `sudo kelpday --run` has it, a program takes
// that user's identity before it reads KELPDAY.CFG, as logrotate's `su`
// does: the user's supplementary groups (initgroups from the passwd entry;
// without one, only the directory's group), then the group, then the user,
// and checks that root cannot be regained. From then on it reads and
// writes only where the owner could, whatever the owner's files name. A
// directory that root owns stays root's; a program that is not root changes
// nothing.
//
//   const OwnerIdentity who = act_as_directory_owner();
//   if (who.outcome == OwnerIdentity::Outcome::failed) { tell(who.message()); exit 2; }
#pragma once

#include <sys/types.h>

#include <string>

namespace kelpday {

struct OwnerIdentity {
  enum class Outcome {
    kept,    // not root, or root in a directory of root's: nothing changed
    taken,   // now the owner's user and groups
    failed,  // root, and the owner's identity could not be taken
  };
  Outcome outcome = Outcome::kept;
  uid_t uid = 0;          // the directory's owner (taken or failed)
  gid_t gid = 0;          // the group taken: the passwd entry's, or the directory's
  std::string user;       // the owner's user name; empty without a passwd entry
  std::string directory;  // the directory, as getcwd names it
  std::string step;       // after failed: the call that failed ("setgroups")
  int err = 0;            // after failed: the OS's reason (0: root came back)

  // After taken: "running as user bbs (uid 1000), the owner of /srv/bbs";
  // after failed: "cannot act as user bbs (uid 1000), the owner of
  // /srv/bbs: setgroups: Operation not permitted"; empty after kept.
  std::string message() const;
};

// Takes the identity of the owner of the current directory when the process
// is root and another user owns it; see the top of this file.
OwnerIdentity act_as_directory_owner();

}  // namespace kelpday
