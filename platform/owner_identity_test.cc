#include "platform/owner_identity.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ScratchDir;

// What this process is: its ids, its groups (sorted) and whether root can be
// had again, as one line.
std::string identity_line(const char* outcome) {
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(static_cast<std::size_t>(
      std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  std::sort(groups.begin(), groups.end());
  std::string line = std::string(outcome) + " uid " + std::to_string(::getuid()) + "/" +
                     std::to_string(::geteuid()) + " gid " + std::to_string(::getgid()) + "/" +
                     std::to_string(::getegid()) + " groups";
  for (gid_t g : groups) line += " " + std::to_string(g);
  line += ::setuid(0) == 0 ? " root again" : " no root";
  return line;
}

std::string expected_line(const char* outcome, uid_t uid, gid_t gid, std::vector<gid_t> groups,
                          bool root) {
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  std::string line = std::string(outcome) + " uid " + std::to_string(uid) + "/" +
                     std::to_string(uid) + " gid " + std::to_string(gid) + "/" +
                     std::to_string(gid) + " groups";
  for (gid_t g : groups) line += " " + std::to_string(g);
  return line + (root ? " root again" : " no root");
}

// In a child process (the test's own identity stays): enters `dir`, first
// becomes `start_uid` when that is not root, acts as the owner, and returns
// the identity line and the message.
std::string act_in_child(const std::string& dir, uid_t start_uid) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string line;
    if (::chdir(dir.c_str()) != 0 ||
        (start_uid != 0 &&
         (::setgroups(0, nullptr) != 0 || ::setgid(start_uid) != 0 || ::setuid(start_uid) != 0))) {
      line = "cannot set up";
    } else {
      const OwnerIdentity who = act_as_directory_owner();
      const char* outcome = who.outcome == OwnerIdentity::Outcome::kept    ? "kept"
                            : who.outcome == OwnerIdentity::Outcome::taken ? "taken"
                                                                           : "failed";
      line = identity_line(outcome) + "\n" + who.message();
    }
    (void)!::write(fds[1], line.data(), line.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return got;
}

// The groups initgroups gives a user.
std::vector<gid_t> groups_of(const char* user, gid_t gid) {
  int n = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  if (::getgrouplist(user, gid, groups.data(), &n) < 0) {
    groups.resize(static_cast<std::size_t>(n));
    ::getgrouplist(user, gid, groups.data(), &n);
  }
  groups.resize(static_cast<std::size_t>(n));
  return groups;
}

TEST(OwnerIdentity, RootTakesTheOwnersGroupsGroupAndUser) {
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root, to own files as other users";
  const struct passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr) << "no passwd entry for nobody";
  const uid_t nobody_uid = nobody->pw_uid;
  const gid_t nobody_gid = nobody->pw_gid;
  const std::vector<gid_t> nobody_groups = groups_of("nobody", nobody_gid);
  // A uid and gid that have no entry: the directory's group stands in.
  uid_t stranger = 4242;
  while (::getpwuid(stranger) != nullptr) ++stranger;
  const gid_t stranger_group = 4343;

  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    uid_t start;  // the process's uid before (0: root)
    std::string identity;
    std::string message;
  };
  ScratchDir dir;
  const std::string path = dir.path() + "/BBS";
  const std::vector<Case> cases = {
      {"a directory of root's stays root's", 0, 0, 0, identity_line("kept"), ""},
      {"root in a user's directory becomes that user", nobody_uid, 4444, 0,
       expected_line("taken", nobody_uid, nobody_gid, nobody_groups, false),
       "running as user nobody (uid " + std::to_string(nobody_uid) + "), the owner of " + path},
      {"an owner without a passwd entry: the directory's group alone", stranger, stranger_group, 0,
       expected_line("taken", stranger, stranger_group, {stranger_group}, false),
       "running as uid " + std::to_string(stranger) + " (gid " + std::to_string(stranger_group) +
           "), the owner of " + path},
      {"a user other than root changes nothing", 1234, 1234, nobody_uid,
       expected_line("kept", nobody_uid, nobody_uid, {}, false), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path);
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
    const std::string got = act_in_child(path, c.start);
    const std::size_t cut = got.find('\n');
    ASSERT_NE(cut, std::string::npos) << got;
    EXPECT_EQ(got.substr(0, cut), c.identity);
    EXPECT_EQ(got.substr(cut + 1), c.message);
  }
}

TEST(OwnerIdentity, AFailureNamesTheCallAndTheOSReason) {
  OwnerIdentity who;
  who.outcome = OwnerIdentity::Outcome::failed;
  who.uid = 1000;
  who.gid = 1000;
  who.user = "bbs";
  who.directory = "/srv/bbs";
  who.step = "initgroups";
  who.err = EPERM;
  EXPECT_EQ(who.message(),
            "cannot act as user bbs (uid 1000), the owner of /srv/bbs: initgroups: " +
                std::string(std::strerror(EPERM)));
  who.step = "setuid";
  who.err = 0;
  EXPECT_EQ(who.message(),
            "cannot act as user bbs (uid 1000), the owner of /srv/bbs: setuid: root could be "
            "regained afterwards");
}

}  // namespace
}  // namespace kelpday
