#include "platform/owner_identity.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file.h"

namespace kelpday {
namespace {

// The directory's name for messages; "." when getcwd cannot say.
std::string current_directory() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return ".";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

// The passwd entry of uid: its name and group; false when there is none.
bool passwd_entry(uid_t uid, std::string& name, gid_t& gid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  int rc;
  while ((rc = ::getpwuid_r(uid, &entry, buf.data(), buf.size(), &found)) == ERANGE &&
         buf.size() < (1u << 20)) {
    buf.resize(buf.size() * 2);
  }
  if (rc != 0 || found == nullptr) return false;
  name = entry.pw_name;
  gid = entry.pw_gid;
  return true;
}

bool failed(OwnerIdentity& who, const char* step) {
  who.outcome = OwnerIdentity::Outcome::failed;
  who.step = step;
  who.err = errno;
  return false;
}

// Groups, group, user, in that order: each later one takes away the right
// to make the one before.
bool take(OwnerIdentity& who) {
  if (!who.user.empty()) {
    if (::initgroups(who.user.c_str(), who.gid) != 0) return failed(who, "initgroups");
  } else if (::setgroups(1, &who.gid) != 0) {
    return failed(who, "setgroups");
  }
  if (::setgid(who.gid) != 0) return failed(who, "setgid");
  if (::setuid(who.uid) != 0) return failed(who, "setuid");
  if (::setuid(0) == 0 || ::geteuid() != who.uid || ::getuid() != who.uid) {
    errno = 0;
    return failed(who, "setuid");
  }
  return true;
}

}  // namespace

std::string OwnerIdentity::message() const {
  if (outcome == Outcome::kept) return {};
  if (step == "stat") return "cannot look at " + directory + ": " + std::strerror(err);
  const std::string who = user.empty()
                              ? "uid " + std::to_string(uid) + " (gid " + std::to_string(gid) + ")"
                              : "user " + user + " (uid " + std::to_string(uid) + ")";
  const std::string owner = who + ", the owner of " + directory;
  if (outcome == Outcome::taken) return "running as " + owner;
  const std::string reason = err != 0 ? std::strerror(err) : "root could be regained afterwards";
  return "cannot act as " + owner + ": " + step + ": " + reason;
}

OwnerIdentity act_as_directory_owner() {
  OwnerIdentity who;
  if (::geteuid() != 0) return who;
  struct stat st {};
  if (::stat(".", &st) != 0) {
    who.directory = current_directory();
    failed(who, "stat");
    return who;
  }
  if (st.st_uid == 0) return who;
  who.uid = st.st_uid;
  who.gid = st.st_gid;
  who.directory = current_directory();
  passwd_entry(who.uid, who.user, who.gid);
  if (take(who)) who.outcome = OwnerIdentity::Outcome::taken;
  // Whatever of the change was made.
  effective_ids_changed();
  return who;
}

}  // namespace kelpday
