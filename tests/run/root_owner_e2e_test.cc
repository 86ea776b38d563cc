// The programs run as root over a system directory that a BBS user
// (nobody, uid 65534) owns: they act as that user, so the user's
// KELPDAY.CFG and links never lead root's writes or reads where the user
// could not go, and the files they make are the user's.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/scratch_dir.h"
#include "tests/tools/program.h"
#include "tests/tools/records.h"

namespace kelpday::testing {
namespace {

constexpr uid_t kUser = 65534;
const std::string kRootSecret = "root's own bytes";

struct Result {
  int status = -1;
  std::string err;
};

// A record that rotates NAME through three alternatives.
std::string rotation(const std::string& name) {
  return field(name, 9) + field(name, 9) + u16(1) + u16(0) + u16(0) + u16(0) + u16(0) + u16(0) +
         u16(3) + u16(0);
}

// The scratch directory holds ROOT (root's, 0700, with a 0600 file) and
// BBS, the user's system directory, with DISP and KDAT of the user's.
struct UserBbs {
  UserBbs() : bbs_(dir_.at("BBS")) {
    ::chmod(dir_.path().c_str(), 0755);
    dir_.mkdir("ROOT");
    ::chmod(dir_.at("ROOT").c_str(), 0700);
    dir_.write("ROOT/SECRET", kRootSecret);
    ::chmod(dir_.at("ROOT/SECRET").c_str(), 0600);
    for (const char* d : {"BBS", "BBS/DISP", "BBS/KDAT"}) {
      dir_.mkdir(d);
      ::chown(dir_.at(d).c_str(), kUser, kUser);
    }
    user_file("BBS/KELPDAY.CFG", field("DISP\\", 61) + field("KDAT\\", 61) + u16(1));
    user_file("BBS/KELPDAY.DAT", rotation("NEWS"));
    for (const char* ext : {".C0", ".B0"}) user_file(std::string("BBS/KDAT/NEWS") + ext, "NEWS0");
  }
  void user_file(const std::string& name, const std::string& bytes) {
    dir_.write(name, bytes);
    ::chown(dir_.at(name).c_str(), kUser, kUser);
  }
  // ROOTBBS, root's own system directory: a rotation of NEWS through two
  // alternatives.
  void root_bbs() {
    dir_.mkdir("ROOTBBS");
    dir_.mkdir("ROOTBBS/DISP");
    dir_.mkdir("ROOTBBS/KDAT");
    dir_.write("ROOTBBS/KELPDAY.CFG", field("DISP\\", 61) + field("KDAT\\", 61) + u16(1));
    dir_.write("ROOTBBS/KELPDAY.DAT", rotation("NEWS"));
    for (const char* ext : {".C0", ".B0", ".C1", ".B1"}) {
      dir_.write(std::string("ROOTBBS/KDAT/NEWS") + ext, std::string("NEWS") + ext[2]);
    }
  }
  // BBS/OTHER, the user's file, and `name` a second name of it.
  void user_hard_link(const std::string& bytes, const std::string& name) {
    user_file("BBS/OTHER", bytes);
    ASSERT_EQ(::link(dir_.at("BBS/OTHER").c_str(), dir_.at(name).c_str()), 0);
  }
  void user_link(const std::string& target, const std::string& name) {
    std::filesystem::remove(dir_.at(name));
    ASSERT_EQ(::symlink(target.c_str(), dir_.at(name).c_str()), 0);
    ASSERT_EQ(::lchown(dir_.at(name).c_str(), kUser, kUser), 0);
  }
  // Runs argv with its standard error kept. LeakSanitizer cannot read the
  // /proc of a process that changed its user: a sanitized build runs
  // without it here.
  Result run(std::vector<std::string> argv) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> cmd = {
        "env",
        std::string("ASAN_OPTIONS=") +
            (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") + "detect_leaks=0",
        "sh",
        "-c",
        "exec \"$@\" 2>" + shell_quote(dir_.at("stderr.txt")),
        "sh"};
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    const Outcome o = run_program(cmd);
    return {o.status, dir_.read("stderr.txt").value_or("")};
  }
  uid_t owner_of(const std::string& name) const {
    struct stat st {};
    return ::lstat(dir_.at(name).c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
  }

  ScratchDir dir_;
  std::string bbs_;
};

TEST(RootOwnerE2e, RootActsAsTheOwnerOfTheSystemDirectory) {
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root, to own files as other users";
  struct Case {
    const char* what;
    std::function<void(UserBbs&)> set_up;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> told;  // each on standard error
    std::function<void(UserBbs&)> check;
  };
  const std::string log_line = "KELPDAY 2.20: File I/O Error\r\n";
  const Case cases[] = {
      {"a display path naming root's directory: nothing written there",
       [](UserBbs& t) {
         t.user_file("BBS/KELPDAY.CFG", field("..\\ROOT\\", 61) + field("KDAT\\", 61) + u16(1));
       },
       {KELPDAY_PATH, "--run"},
       2,
       {"kelpday: cannot lock the directory ..\\ROOT\\: Permission denied"},
       [](UserBbs& t) {
         EXPECT_FALSE(t.dir_.exists("ROOT/NEWS.BBS"));
         EXPECT_FALSE(t.dir_.exists("ROOT/NEWS.CLR"));
         EXPECT_EQ(t.dir_.read("ROOT/SECRET"), kRootSecret);
       }},
      {"a data path naming root's directory: nothing copied out of it",
       [](UserBbs& t) {
         t.user_file("BBS/KELPDAY.CFG", field("DISP\\", 61) + field("..\\ROOT\\", 61) + u16(1));
         t.dir_.write("ROOT/NEWS.C0", kRootSecret);
         t.dir_.write("ROOT/NEWS.B0", kRootSecret);
       },
       {KELPDAY_PATH, "--run"},
       2,
       {"kelpday: cannot lock the directory ..\\ROOT\\: Permission denied"},
       [](UserBbs& t) {
         EXPECT_FALSE(t.dir_.exists("BBS/DISP/NEWS.BBS"));
         EXPECT_FALSE(t.dir_.exists("BBS/DISP/NEWS.CLR"));
       }},
      {"KELPDAY.LOG a link to root's file: refused, said once",
       [](UserBbs& t) {
         t.user_link("../ROOT/SECRET", "BBS/KELPDAY.LOG");
         std::filesystem::remove(t.dir_.at("BBS/KDAT/NEWS.C0"));
       },
       {KELPDAY_PATH, "--run"},
       2,
       {"kelpday: cannot write the log: KELPDAY.LOG: Permission denied"},
       [](UserBbs& t) { EXPECT_EQ(t.dir_.read("ROOT/SECRET"), kRootSecret); }},
      {"KELPDAY.LOG a link to root's file, kdypack",
       [](UserBbs& t) {
         t.user_link("../ROOT/SECRET", "BBS/KELPDAY.LOG");
         std::filesystem::create_directory(t.dir_.at("BBS/KDYTEMP.220"));
       },
       {KDYPACK_PATH},
       1,
       {"KDYPACK: cannot write the log: KELPDAY.LOG: "},
       [](UserBbs& t) { EXPECT_EQ(t.dir_.read("ROOT/SECRET"), kRootSecret); }},
      {"KELPDAY.LOG a link to root's file, kdycvt",
       [](UserBbs& t) {
         t.user_link("../ROOT/SECRET", "BBS/KELPDAY.LOG");
         // A data file it cannot write in the way: the failure is logged.
         std::filesystem::remove(t.dir_.at("BBS/KELPDAY.DAT"));
         std::filesystem::create_directory(t.dir_.at("BBS/KELPDAY.DAT"));
       },
       {KDYCVT_PATH, "-sKDAT", "-lY"},
       2,
       {"KDYCVT: cannot write the log: KELPDAY.LOG: "},
       [](UserBbs& t) { EXPECT_EQ(t.dir_.read("ROOT/SECRET"), kRootSecret); }},
      {"KELPDAY.DAT a link to root's file: refused, root's file untouched",
       [](UserBbs& t) {
         t.dir_.write("ROOT/SECRET", rotation("NEWS"));
         t.user_link("../ROOT/SECRET", "BBS/KELPDAY.DAT");
       },
       {KELPDAY_PATH, "--run"},
       2,
       {"KELPDAY.DAT"},
       [](UserBbs& t) {
         EXPECT_EQ(t.dir_.read("ROOT/SECRET"), rotation("NEWS"));
         EXPECT_FALSE(t.dir_.exists("BBS/DISP/NEWS.BBS"));
       }},
      {"KELPDAY.HIS a hard link: the other file untouched",
       [](UserBbs& t) { t.user_hard_link("other\n", "BBS/KELPDAY.HIS"); },
       {KELPDAY_PATH, "--run"},
       0,
       {"KELPDAY.HIS: has 2 links"},
       [](UserBbs& t) {
         EXPECT_EQ(t.dir_.read("BBS/OTHER"), "other\n");
         EXPECT_EQ(t.dir_.read("BBS/DISP/NEWS.BBS"), "NEWS0");
       }},
      {"KELPDAY.LOG a hard link: the other file untouched",
       [](UserBbs& t) {
         t.user_hard_link("other\n", "BBS/KELPDAY.LOG");
         std::filesystem::remove(t.dir_.at("BBS/KDAT/NEWS.C0"));
       },
       {KELPDAY_PATH, "--run"},
       2,
       {"kelpday: cannot write the log: KELPDAY.LOG: has 2 links"},
       [](UserBbs& t) { EXPECT_EQ(t.dir_.read("BBS/OTHER"), "other\n"); }},
      {"KELPDAY.RUN a link to a file of root's the user may read: not read, said",
       [](UserBbs& t) {
         t.dir_.mkdir("PUBLIC");
         t.dir_.write("PUBLIC/STATE", "2027-01-01\r\n");
         t.user_link("../PUBLIC/STATE", "BBS/KELPDAY.RUN");
       },
       {KELPDAY_PATH, "--run", "--catch-up"},
       0,
       {"kelpday: warning: KELPDAY.RUN: a symbolic link of user 65534 to a file of user 0"},
       [](UserBbs& t) {
         EXPECT_EQ(t.dir_.read("PUBLIC/STATE"), "2027-01-01\r\n");
         EXPECT_EQ(t.dir_.read("BBS/DISP/NEWS.BBS"), "NEWS0");
       }},
      {"KELPDAY.RUN a hard link: the other file untouched",
       [](UserBbs& t) { t.user_hard_link("2027-01-01\r\n", "BBS/KELPDAY.RUN"); },
       {KELPDAY_PATH, "--run", "--catch-up"},
       0,
       {"kelpday: warning: KELPDAY.RUN: has 2 links"},
       [](UserBbs& t) { EXPECT_EQ(t.dir_.read("BBS/OTHER"), "2027-01-01\r\n"); }},
      {"KELPDAY.DAT read through a link to a file of root's: refused",
       [](UserBbs& t) {
         t.dir_.mkdir("PUBLIC");
         t.dir_.write("PUBLIC/SCHEDULE", rotation("ROOTS"));
         t.user_link("../PUBLIC/SCHEDULE", "BBS/KELPDAY.DAT");
       },
       {KELPDAY_PATH, "--list"},
       2,
       {"KELPDAY.DAT: a symbolic link of user 65534 to a file of user 0"},
       [](UserBbs&) {}},
      {"a first run leaves the history and every file it makes the user's",
       [](UserBbs&) {},
       {KELPDAY_PATH, "--run", "--verbose"},
       0,
       {"kelpday: running as user nobody (uid 65534), the owner of "},
       [](UserBbs& t) {
         for (const char* f :
              {"BBS/KELPDAY.HIS", "BBS/KELPDAY.RUN", "BBS/KELPDAY.LCK", "BBS/DISP/NEWS.BBS",
               "BBS/DISP/.KELPDAY.LCK", "BBS/KDAT/.KELPDAY.LCK"}) {
           EXPECT_EQ(t.owner_of(f), kUser) << f;
         }
       }},
      {"root that cannot leave its identity does nothing",
       [](UserBbs&) {},
       {"unshare", "-r", KELPDAY_PATH, "--run"},
       2,
       {"kelpday: cannot act as user nobody (uid 65534), the owner of ",
        ": initgroups: Operation not permitted; nothing was done"},
       [](UserBbs& t) {
         EXPECT_FALSE(t.dir_.exists("BBS/KELPDAY.LCK"));
         EXPECT_FALSE(t.dir_.exists("BBS/DISP/NEWS.BBS"));
       }},
      {"kdycvt too",
       [](UserBbs&) {},
       {"unshare", "-r", KDYCVT_PATH, "-sKDAT", "-lY"},
       2,
       {"kdycvt: cannot act as user nobody (uid 65534), the owner of "},
       [](UserBbs& t) { EXPECT_FALSE(t.dir_.exists("BBS/KELPDAY.LCK")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserBbs fresh;  // a tree of its own for each case
    c.set_up(fresh);
    std::vector<std::string> argv = c.args;
    argv.insert(argv.begin() + (argv[0] == "unshare" ? 3 : 1), "--directory=" + fresh.bbs_);
    const Result r = fresh.run(argv);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& told : c.told) EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
    c.check(fresh);
  }
}

// A user who may only read a display directory cannot hold its lock: an
// flock on the directory (the old lock) no longer stops a run, and the lock
// file does not open for that user.
TEST(RootOwnerE2e, AReaderCannotHoldTheDirectoryLock) {
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root, to own files as other users";
  UserBbs t;
  ScratchDir& dir_ = t.dir_;
  ASSERT_EQ(as_nobody_problem(), "");
  // Root's own BBS, which nobody may read.
  t.root_bbs();
  const int reader = ::open(dir_.at("ROOTBBS/DISP").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_EX | LOCK_NB), 0);
  const Result first =
      t.run({KELPDAY_PATH, "--directory=" + dir_.at("ROOTBBS"), "--run", "--wait=0"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(dir_.read("ROOTBBS/DISP/NEWS.BBS"), "NEWS0");
  ::close(reader);
  // nobody can take an flock on the directory, never on its lock file.
  EXPECT_EQ(t.run(as_nobody({}, {"flock", "-n", "ROOTBBS/DISP", "true"})).status, 0);
  EXPECT_NE(t.run(as_nobody({}, {"flock", "-n", "ROOTBBS/DISP/.KELPDAY.LCK", "true"})).status, 0);
  const Result second =
      t.run({KELPDAY_PATH, "--directory=" + dir_.at("ROOTBBS"), "--run", "--wait=0"});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(dir_.read("ROOTBBS/DISP/NEWS.BBS"), "NEWS1");
}

// A user who may only read the system directory cannot hold the schedule
// lock: a lock file an older run left readable by all gets the mode a new
// one is made with, which lets only the directory's writers open it.
TEST(RootOwnerE2e, AReaderCannotHoldTheScheduleLock) {
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root, to own files as other users";
  UserBbs t;
  ScratchDir& dir_ = t.dir_;
  ASSERT_EQ(as_nobody_problem(), "");
  t.root_bbs();
  ::chmod(dir_.at("ROOTBBS").c_str(), 0755);
  dir_.write("ROOTBBS/KELPDAY.LCK", "");
  ::chmod(dir_.at("ROOTBBS/KELPDAY.LCK").c_str(), 0644);
  EXPECT_EQ(t.run(as_nobody({}, {"flock", "-n", "ROOTBBS/KELPDAY.LCK", "true"})).status, 0);
  const Result r = t.run({KELPDAY_PATH, "--directory=" + dir_.at("ROOTBBS"), "--run", "--wait=0"});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat(dir_.at("ROOTBBS/KELPDAY.LCK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(t.run(as_nobody({}, {"flock", "-n", "ROOTBBS/KELPDAY.LCK", "true"})).status, 0);
  // A new one is made so too.
  std::filesystem::remove(dir_.at("ROOTBBS/KELPDAY.LCK"));
  EXPECT_EQ(t.run({KELPDAY_PATH, "--directory=" + dir_.at("ROOTBBS"), "--run", "--wait=0"}).status,
            0);
  ASSERT_EQ(::stat(dir_.at("ROOTBBS/KELPDAY.LCK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(t.run(as_nobody({}, {"flock", "-n", "ROOTBBS/KELPDAY.LCK", "true"})).status, 0);
}

}  // namespace
}  // namespace kelpday::testing
