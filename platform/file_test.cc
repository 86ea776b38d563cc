#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/file_operations.h"
#include "platform/file_size_limit.h"
#include "platform/file_test_fixture.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ScratchDir;

TEST_F(FileTest, WriteSeekReadRoundTrip) {
  File f;
  ASSERT_TRUE(f.open("Kelpday.Dat", "wb+"));
  EXPECT_TRUE(dir_.exists("Kelpday.Dat"));  // created under the formed name
  EXPECT_EQ(f.write("abcdefgh", 8), 8u);
  ASSERT_TRUE(f.seek(2));
  char buf[8] = {};
  EXPECT_EQ(f.read(buf, 8), 6u);  // short at the end, not an error
  EXPECT_EQ(std::string(buf, 6), "cdefgh");
  EXPECT_EQ(f.error(), 0);
  EXPECT_EQ(f.size(), 8u);
  ASSERT_TRUE(f.seek(100));  // beyond the end: a read gets nothing
  EXPECT_EQ(f.read(buf, 1), 0u);
  EXPECT_FALSE(f.seek(UINT64_MAX));
  EXPECT_TRUE(f.sync());
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(f.is_open());
}

// Reads and writes go on from where the last one ended, before a seek and
// after it; in an append mode every write still goes to the end.
TEST_F(FileTest, ThePositionFollowsReadsWritesAndSeeks) {
  struct Case {
    const char* mode;
    std::string after;   // the file at the end
    std::string reread;  // what a read from offset 1 got, after the writes
  };
  const Case cases[] = {
      {"rb+", "0XY3Z56789", "XY3Z56789"},
      {"ab+", "0123456789XYZ", "123456789XYZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dir_.write("F.BIN", "0123456789");
    File f;
    ASSERT_TRUE(f.open("F.BIN", c.mode));
    ASSERT_TRUE(f.seek(1));
    EXPECT_EQ(f.write("XY", 2), 2u);
    char one = 0;
    if (std::string(c.mode) == "rb+") {
      EXPECT_EQ(f.read(&one, 1), 1u);  // after the write: offset 3
      EXPECT_EQ(one, '3');
    }
    EXPECT_EQ(f.write("Z", 1), 1u);  // after the read: offset 4
    ASSERT_TRUE(f.seek(1));
    char buf[16] = {};
    EXPECT_EQ(f.read(buf, sizeof buf), c.reread.size());
    EXPECT_EQ(std::string(buf, c.reread.size()), c.reread);
    ASSERT_TRUE(f.close());
    EXPECT_EQ(dir_.read("F.BIN"), c.after);
  }
  // Without a seek, a read goes on from the start and a write after it.
  dir_.write("F.BIN", "0123456789");
  File f;
  ASSERT_TRUE(f.open("F.BIN", "rb+"));
  char buf[4] = {};
  EXPECT_EQ(f.read(buf, 3), 3u);
  EXPECT_EQ(f.write("W", 1), 1u);
  ASSERT_TRUE(f.close());
  EXPECT_EQ(dir_.read("F.BIN"), "012W456789");
}

// send_to moves bytes from the source's position and leaves both files
// where a read and a write would; where the destination's own offset is not
// its position (append mode, a seek) it moves nothing and the caller writes.
TEST_F(FileTest, SendToMovesFromThePositionOrNothing) {
  struct Case {
    const char* what;
    const char* out_mode;
    bool seek_source;   // the source read from offset 2 after a seek
    bool seek_out;      // the destination sought to 0 first
    std::size_t moved;  // of 4 asked
    std::string out;    // the destination after "!" is written on
  };
  const Case cases[] = {
      {"from the start", "wb", false, false, 4, "0123!"},
      {"after a seek of the source", "wb", true, false, 4, "2345!"},
      {"onto a file in append mode", "ab", false, false, 0, "!"},
      {"onto a file sought", "wb", false, true, 0, "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.write("IN.BIN", "0123456789");
    std::filesystem::remove(dir_.at("OUT.BIN"));
    File in, out;
    ASSERT_TRUE(in.open("IN.BIN", "rb"));
    ASSERT_TRUE(out.open("OUT.BIN", c.out_mode));
    if (c.seek_source) {
      ASSERT_TRUE(in.seek(2));
    }
    if (c.seek_out) {
      ASSERT_TRUE(out.seek(0));
    }
    EXPECT_EQ(in.send_to(out, 4), c.moved);
    EXPECT_EQ(out.write("!", 1), 1u);
    char next = 0;
    EXPECT_EQ(in.read(&next, 1), 1u);
    EXPECT_EQ(next, "0123456789"[(c.seek_source ? 2 : 0) + c.moved]);
    EXPECT_EQ(in.error(), 0);
    EXPECT_EQ(out.error(), 0);
    ASSERT_TRUE(out.close());
    EXPECT_EQ(dir_.read("OUT.BIN"), c.out);
  }
}

TEST_F(FileTest, ModesTruncateAppendAndUpdate) {
  dir_.write("F.BIN", "0123456789");
  struct Case {
    const char* mode;
    std::string write;
    std::string after;
  };
  const Case cases[] = {
      {"rb+", "ab", "ab23456789"},  {"wb", "ab", "ab"},        {"wb+", "xyz", "xyz"},
      {"ab", "cd", "0123456789cd"}, {"r+", "Q", "Q123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dir_.write("F.BIN", "0123456789");
    File f;
    ASSERT_TRUE(f.open("f.bin", c.mode));
    EXPECT_EQ(f.write(c.write.data(), c.write.size()), c.write.size());
    ASSERT_TRUE(f.close());
    EXPECT_EQ(dir_.read("F.BIN"), c.after);
  }
}

// A write of no bytes tells whether a file takes writes, and changes nothing.
TEST_F(FileTest, TakesWritesAsksWithoutWriting) {
  struct Case {
    const char* mode;
    int err;  // 0: it takes writes
  };
  const Case cases[] = {{"rb", EBADF}, {"rb+", 0}, {"ab", 0}, {"wb+", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    dir_.write("F.BIN", "0123456789");
    File f;
    ASSERT_TRUE(f.open("F.BIN", c.mode));
    const std::string before = dir_.read("F.BIN").value();
    EXPECT_EQ(f.takes_writes(4), c.err == 0);
    EXPECT_EQ(f.error(), c.err);
    ASSERT_TRUE(f.close());
    EXPECT_EQ(dir_.read("F.BIN"), before);
  }
  File closed;
  EXPECT_FALSE(closed.takes_writes(0));
  EXPECT_EQ(closed.error(), EBADF);
}

TEST_F(FileTest, FailuresKeepNameAndReason) {
  dir_.mkdir("SUB");
  dir_.write("RO.DAT", "keep");
  make_read_only("RO.DAT");
  struct Case {
    const char* name;
    const char* mode;
    int err;
  };
  const Case cases[] = {
      {"MISSING.DAT", "rb", ENOENT},
      {"MISSING.DAT", "rb+", ENOENT},
      {"NODIR\\NEW.DAT", "wb", ENOENT},
      {"SUB", "rb", EISDIR},
      {"SUB", "wb", EISDIR},
      {"RO.DAT", "rb+", EACCES},
      {"RO.DAT", "wb", EACCES},
      {"RO.DAT", "ab", EACCES},
      {"RO.DAT", "rb", 0},
      {"X.DAT", "rq", EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    File f;
    EXPECT_EQ(f.open(c.name, c.mode), c.err == 0);
    EXPECT_EQ(f.error(), c.err);
    if (c.err != 0) {
      EXPECT_EQ(f.failure().name, c.name);
      EXPECT_EQ(f.failure().err, c.err);
      EXPECT_EQ(f.failure().message(), std::string(c.name) + ": " + std::strerror(c.err));
    }
  }
  EXPECT_EQ(dir_.read("RO.DAT"), "keep");
  EXPECT_FALSE(dir_.exists("MISSING.DAT"));
}

TEST_F(FileTest, UnmappedDriveFailureSaysWhichVariable) {
  testing::ScopedEnv drive("KELPDAY_DRIVE_Q", std::nullopt);
  File f;
  EXPECT_FALSE(f.open("Q:\\KELPDAY.DAT", "rb"));
  EXPECT_EQ(f.failure().name, "Q:\\KELPDAY.DAT");
  EXPECT_NE(f.failure().message().find("KELPDAY_DRIVE_Q"), std::string::npos);
}

TEST_F(FileTest, WriteThatDoesNotFitFailsAndTruncateCutsBack) {
  File f;
  ASSERT_TRUE(f.open("GROW.DAT", "wb+"));
  ASSERT_EQ(f.write("0123456789", 10), 10u);
  {
    testing::ScopedFileSizeLimit full(16);
    EXPECT_EQ(f.write("abcdefghij", 10), 6u);  // what fits, then the failure
    EXPECT_EQ(f.error(), EFBIG);
    EXPECT_EQ(f.failure().name, "GROW.DAT");
  }
  EXPECT_EQ(f.size(), 16u);
  ASSERT_TRUE(f.truncate(10));
  EXPECT_EQ(f.size(), 10u);
  EXPECT_TRUE(f.close());
  EXPECT_EQ(dir_.read("GROW.DAT"), "0123456789");
  EXPECT_FALSE(f.truncate(0));
  EXPECT_EQ(f.error(), EBADF);
}

TEST_F(FileTest, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(::mkfifo(dir_.at("PIPE.BBS").c_str(), 0644), 0);
  dir_.write("REAL.BBS", "real");
  ASSERT_EQ(::symlink("REAL.BBS", dir_.at("LINK.BBS").c_str()), 0);
  struct Case {
    const char* name;
    const char* mode;
    const char* reason;  // nullptr: opens
  };
  const Case cases[] = {
      // A FIFO without a writer or reader: refused at once, never waited on.
      {"PIPE.BBS", "rb", "not a regular file (a FIFO)"},
      {"PIPE.BBS", "rb+", "not a regular file (a FIFO)"},
      {"PIPE.BBS", "wb", "not a regular file (a FIFO)"},
      {"PIPE.BBS", "ab", "not a regular file (a FIFO)"},
      {"\\dev\\null", "rb", "not a regular file (a character device)"},
      {"\\dev\\full", "wb", "not a regular file (a character device)"},
      {"LINK.BBS", "rb", nullptr},  // a link to a regular file is fine
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    File f;
    EXPECT_EQ(f.open(c.name, c.mode), c.reason == nullptr);
    if (c.reason != nullptr) {
      EXPECT_NE(f.error(), 0);
      EXPECT_EQ(f.failure().message(), std::string(c.name) + ": " + c.reason);
    }
  }
  EXPECT_FALSE(append_text("PIPE.BBS", "x").ok());
  EXPECT_EQ(dir_.read("REAL.BBS"), "real");
}

TEST_F(FileTest, ExclusiveCreationNeverGoesThroughALink) {
  dir_.write("TARGET.DAT", "keep");
  ASSERT_EQ(::symlink("TARGET.DAT", dir_.at("LINK.TMP").c_str()), 0);
  ASSERT_EQ(::symlink("NOWHERE.DAT", dir_.at("DANGLING.TMP").c_str()), 0);
  dir_.write("OLD.TMP", "old");
  struct Case {
    const char* name;
    const char* mode;
    int err;
  };
  const Case cases[] = {
      {"LINK.TMP", "wbx", EEXIST}, {"DANGLING.TMP", "wbx", EEXIST}, {"OLD.TMP", "wb+x", EEXIST},
      {"NEW.TMP", "wbx", 0},       {"NEW2.TMP", "rbx", EINVAL},     {"NEW2.TMP", "abx", EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.mode);
    File f;
    EXPECT_EQ(f.open(c.name, c.mode), c.err == 0);
    EXPECT_EQ(f.error(), c.err);
  }
  EXPECT_EQ(dir_.read("TARGET.DAT"), "keep");
  EXPECT_FALSE(dir_.exists("NOWHERE.DAT"));
  EXPECT_EQ(dir_.read("OLD.TMP"), "old");
  EXPECT_EQ(dir_.read("NEW.TMP"), "");
  EXPECT_FALSE(dir_.exists("NEW2.TMP"));
}

TEST_F(FileTest, MovedFileKeepsItsHandle) {
  File a;
  ASSERT_TRUE(a.open("A.DAT", "wb"));
  File b(std::move(a));
  EXPECT_FALSE(a.is_open());
  EXPECT_EQ(b.write("x", 1), 1u);
  File c;
  c = std::move(b);
  EXPECT_EQ(c.name(), "A.DAT");
  EXPECT_TRUE(c.close());
  EXPECT_EQ(dir_.read("A.DAT"), "x");
}

// As root, a link is followed only when its owner is root or owns what it
// names; each case: who owns the link (and a second one), who the file.
TEST_F(FileTest, RootFollowsOnlyLinksOfTheFilesOwnerOrOfRoot) {
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root: the rule is root's";
  constexpr uid_t kBbs = 65534;
  struct Case {
    const char* what;
    uid_t file_owner;
    uid_t link_owner;
    int second_link_owner;  // -1: one link
    bool followed;
  };
  const Case cases[] = {
      {"root's link to root's file", 0, 0, -1, true},
      {"the user's link to the user's file", kBbs, kBbs, -1, true},
      {"root's link to the user's file", kBbs, 0, -1, true},
      {"the user's link to root's file", 0, kBbs, -1, false},
      {"root's link to the user's link to root's file", 0, 0, kBbs, false},
      {"the user's link to root's link to root's file", 0, kBbs, 0, false},
  };
  for (const Case& c : cases) {
    testing::ScratchDir dir;
    dir.write("secret", "root only");
    ASSERT_EQ(::chown(dir.at("secret").c_str(), c.file_owner, c.file_owner), 0);
    const char* first_target = "secret";
    if (c.second_link_owner >= 0) {
      ASSERT_EQ(::symlink("secret", dir.at("middle").c_str()), 0);
      const auto owner = static_cast<uid_t>(c.second_link_owner);
      ASSERT_EQ(::lchown(dir.at("middle").c_str(), owner, owner), 0);
      first_target = "middle";
    }
    ASSERT_EQ(::symlink(first_target, dir.at("NEWS.C0").c_str()), 0);
    ASSERT_EQ(::lchown(dir.at("NEWS.C0").c_str(), c.link_owner, c.link_owner), 0);
    // An open that follows any link opens it; Links::trusted follows the rule.
    File f;
    EXPECT_TRUE(f.open("NEWS.C0", "rb")) << c.what;
    File g;
    EXPECT_EQ(g.open("NEWS.C0", "rb", File::Links::trusted), c.followed) << c.what;
    EXPECT_EQ(g.is_open(), c.followed) << c.what;
    if (c.followed) {
      char got[16] = {};
      EXPECT_EQ(g.read(got, sizeof got), 9u) << c.what;
      EXPECT_STREQ(got, "root only") << c.what;
    } else {
      EXPECT_EQ(g.failure().name, "NEWS.C0");
      EXPECT_EQ(g.failure().err, EPERM);
      EXPECT_NE(g.failure().message().find("not followed by a run as root"), std::string::npos)
          << g.failure().message();
    }
  }
  // A plain file is no link at all.
  dir_.write("PLAIN.C0", "x");
  File direct;
  ASSERT_TRUE(direct.open("PLAIN.C0", "rb", File::Links::trusted));
  EXPECT_EQ(direct.opened_status().st_size, 1);
  // A dangling link and a loop of links fail as any open of them does.
  ASSERT_EQ(::symlink("nowhere", dir_.at("GONE.C0").c_str()), 0);
  ASSERT_EQ(::symlink("LOOP.C0", dir_.at("LOOP.C0").c_str()), 0);
  for (const auto& [name, err] : {std::pair{"GONE.C0", ENOENT}, std::pair{"LOOP.C0", ELOOP}}) {
    File bad;
    EXPECT_FALSE(bad.open(name, "rb", File::Links::trusted)) << name;
    EXPECT_EQ(bad.error(), err) << name;
  }
}

// Links::none opens the name's own file alone: each case a name that is
// something else, in every mode that opens an existing file.
TEST_F(FileTest, OwnNameOnlyRefusesLinksAndFilesThatAreNotRegular) {
  dir_.write("REAL.HIS", "r");
  ASSERT_EQ(::symlink("REAL.HIS", dir_.at("LINK.HIS").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir_.at("GONE.HIS").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir_.at("PIPE.HIS").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("PIPE.HIS", dir_.at("PIPELINK.HIS").c_str()), 0);
  dir_.write("TWO.HIS", "2");
  ASSERT_EQ(::link(dir_.at("TWO.HIS").c_str(), dir_.at("SECOND.HIS").c_str()), 0);
  dir_.mkdir("DIR.HIS");
  struct Case {
    const char* name;
    int err;  // 0: opened
    const char* message;
  };
  const Case cases[] = {
      {"REAL.HIS", 0, ""},
      {"LINK.HIS", ELOOP, "LINK.HIS: a symbolic link"},
      {"GONE.HIS", ELOOP, "GONE.HIS: a symbolic link"},
      {"PIPE.HIS", EINVAL, "PIPE.HIS: not a regular file (a FIFO)"},
      {"PIPELINK.HIS", ELOOP, "PIPELINK.HIS: a symbolic link"},
      {"TWO.HIS", EMLINK, "TWO.HIS: has 2 links"},
      {"DIR.HIS", EISDIR, "DIR.HIS: Is a directory"},
  };
  for (const char* mode : {"rb", "rb+", "ab"}) {
    for (const Case& c : cases) {
      File f;
      EXPECT_EQ(f.open(c.name, mode, File::Links::none), c.err == 0) << c.name << " " << mode;
      EXPECT_EQ(f.error(), c.err) << c.name << " " << mode;
      if (c.err != 0) {
        EXPECT_EQ(f.failure().message(), c.message) << mode;
      }
    }
  }
  // A new file made with "x" is the name's own; the links are untouched.
  File made;
  EXPECT_TRUE(made.open("NEW.HIS", "wb+x", File::Links::none));
  EXPECT_EQ(dir_.read("REAL.HIS"), "r");
  EXPECT_EQ(dir_.read("TWO.HIS"), "2");
}

// Links::own_read reads a file of the system's own through the links own
// follows, whatever its number of names; own refuses a second name.
TEST_F(FileTest, OwnReadTakesAFileOfSeveralNames) {
  dir_.write("KELPDAY.DAT", "records");
  ASSERT_EQ(::link(dir_.at("KELPDAY.DAT").c_str(), dir_.at("KELPDAY.BAK").c_str()), 0);
  ASSERT_EQ(::symlink("KELPDAY.DAT", dir_.at("LINK.DAT").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir_.at("PIPE.DAT").c_str(), 0644), 0);
  const struct {
    const char* name;
    File::Links links;
    int err;  // 0: opened
  } cases[] = {
      {"KELPDAY.DAT", File::Links::own_read, 0},
      {"LINK.DAT", File::Links::own_read, 0},  // a link of the file's owner
      {"PIPE.DAT", File::Links::own_read, EINVAL},
      {"KELPDAY.DAT", File::Links::own, EMLINK},
  };
  for (const auto& c : cases) {
    File f;
    EXPECT_EQ(f.open(c.name, "rb", c.links), c.err == 0) << c.name;
    EXPECT_EQ(f.error(), c.err) << c.name;
    if (c.err == 0) {
      char buf[8] = {};
      EXPECT_EQ(f.read(buf, sizeof buf), 7u) << c.name;
    }
  }
}

TEST_F(FileTest, TakesOwnerAndModeOfAnotherFile) {
  dir_.write("ORIG.DAT", "o");
  ASSERT_EQ(::chmod(dir_.at("ORIG.DAT").c_str(), 0604), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(dir_.at("ORIG.DAT").c_str(), 65534, 65534), 0);
  }
  File orig, copy;
  ASSERT_TRUE(orig.open("ORIG.DAT", "rb"));
  ASSERT_TRUE(copy.open("COPY.DAT", "wbx"));
  ASSERT_TRUE(copy.take_owner_and_mode_of(orig));
  struct stat st;
  ASSERT_EQ(::stat(dir_.at("COPY.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (root) {
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
  }
  File closed;
  EXPECT_FALSE(copy.take_owner_and_mode_of(closed));
}

// The owner as root gives it; another process the group alone; nothing to
// a descriptor that is not open.
TEST_F(FileTest, GivesOwnerAndGroupAsFarAsItMay) {
  dir_.write("MADE.DAT", "m");
  const int fd = ::open(dir_.at("MADE.DAT").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const bool root = ::geteuid() == 0;
  EXPECT_EQ(give_owner_and_group(fd, 65534, ::getegid()),
            root ? OwnerGiven::owner_and_group : OwnerGiven::group);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_uid, root ? 65534u : ::geteuid());
  EXPECT_EQ(st.st_gid, ::getegid());
  ::close(fd);
  EXPECT_EQ(give_owner_and_group(-1, ::geteuid(), ::getegid()), OwnerGiven::neither);
}

// open_at opens a file named from its directory's descriptor (here not
// the current directory's), as open() would by its name, and reports
// failures under the DOS name.
TEST_F(FileTest, OpenAtIsOpenWithoutTheLookUp) {
  dir_.mkdir("IN/SUB");
  dir_.write("IN/welcome.c0", "w");
  dir_.write("IN/RO.BBS", "r");
  make_read_only("IN/RO.BBS");
  ASSERT_EQ(::mkfifo(dir_.at("IN/PIPE").c_str(), 0644), 0);
  const int dir = ::open(dir_.at("IN").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  struct Case {
    const char* host;
    const char* mode;
    bool with_stat;
    int err;  // 0: opens
  };
  const Case cases[] = {
      {"welcome.c0", "rb", false, 0},   {"welcome.c0", "rb", true, 0},
      {"RO.BBS", "rb+", false, EACCES}, {"RO.BBS", "rb+", true, EACCES},
      {"SUB", "rb", false, EISDIR},     {"PIPE", "rb", false, EINVAL},
      {"PIPE", "rb", true, EINVAL},     {"GONE", "rb", false, ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + (c.with_stat ? " with its stat" : ""));
    const std::string host = dir_.at(std::string("IN/") + c.host);
    struct stat st;
    const bool seen = c.with_stat && ::stat(host.c_str(), &st) == 0;
    File f;
    EXPECT_EQ(f.open_at("K:\\NAME", AtName{dir, c.host}, host, c.mode, seen ? &st : nullptr),
              c.err == 0);
    if (c.err == 0) {
      char byte = 0;
      EXPECT_EQ(f.read(&byte, 1), 1u);
      EXPECT_EQ(f.host_path(), host);
      continue;
    }
    EXPECT_EQ(f.error(), c.err);
    EXPECT_EQ(f.failure().name, "K:\\NAME");
  }
  File pipe;
  ASSERT_FALSE(pipe.open_at("P", AtName{AT_FDCWD, dir_.at("IN/PIPE")}, dir_.at("IN/PIPE"), "rb"));
  EXPECT_EQ(pipe.failure().message(), "P: not a regular file (a FIFO)");
  ::close(dir);
}

}  // namespace
}  // namespace kelpday
