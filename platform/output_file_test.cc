#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ScratchDir;

// Does not follow links, so a test can see that a link is still a link.
struct stat lstat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// The failure of the first step that failed, under the name it concerns.
IoResult<> write_output(std::string_view name, const std::string& text) {
  const IoResult<OutputTarget> target = find_output_target(name);
  if (!target) return target.failure();
  OutputFile out;
  if (out.begin(*target) && out.write(text.data(), text.size()) && out.finish()) return {};
  return out.failure();
}

// Every kind of name an output can be given: what it is before, and what
// must hold after "new" is written to it.
TEST(OutputFile, EachKindOfTargetIsWrittenAsARedirectionWouldAndReplacedWhereItCan) {
  struct Case {
    const char* what;
    const char* name;
    std::function<void(const ScratchDir&)> setup;
    std::function<void(const ScratchDir&)> check;
  };
  const Case cases[] = {
      {"a new name", "out.jsonl", [](const ScratchDir&) {},
       [](const ScratchDir& d) { EXPECT_EQ(d.read("out.jsonl"), "new"); }},
      {"a regular file, replaced by a new inode", "out.jsonl",
       [](const ScratchDir& d) {
         d.write("out.jsonl", "old and longer");
         ASSERT_EQ(::link(d.at("out.jsonl").c_str(), d.at("second").c_str()), 0);
       },
       [](const ScratchDir& d) {
         EXPECT_EQ(d.read("out.jsonl"), "new");
         EXPECT_EQ(d.read("second"), "old and longer");
       }},
      {"a symbolic link: the link stays, the file it names is replaced", "link.jsonl",
       [](const ScratchDir& d) {
         d.mkdir("elsewhere");
         d.write("elsewhere/target", "old");
         ASSERT_EQ(::symlink("elsewhere/target", d.at("link.jsonl").c_str()), 0);
       },
       [](const ScratchDir& d) {
         EXPECT_TRUE(S_ISLNK(lstat_of(d.at("link.jsonl")).st_mode));
         EXPECT_EQ(d.read("elsewhere/target"), "new");
       }},
      {"a chain of links to a file not there yet", "a",
       [](const ScratchDir& d) {
         d.mkdir("sub");
         ASSERT_EQ(::symlink("sub/b", d.at("a").c_str()), 0);
         ASSERT_EQ(::symlink("c", d.at("sub/b").c_str()), 0);
       },
       [](const ScratchDir& d) {
         EXPECT_TRUE(S_ISLNK(lstat_of(d.at("a")).st_mode));
         EXPECT_TRUE(S_ISLNK(lstat_of(d.at("sub/b")).st_mode));
         EXPECT_EQ(d.read("sub/c"), "new");
       }},
      {"a character device, written in place", "/dev/null", [](const ScratchDir&) {},
       [](const ScratchDir&) { EXPECT_TRUE(S_ISCHR(lstat_of("/dev/null").st_mode)); }},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    c.setup(dir);
    const IoResult<> written = write_output(c.name, "new");
    EXPECT_TRUE(written.ok()) << c.what << ": " << written.failure().message();
    c.check(dir);
  }
}

TEST(OutputFile, AFifoIsWrittenInPlace) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0600), 0);
  const int reader = ::open(dir.at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const IoResult<> written = write_output("pipe", "new");
  EXPECT_TRUE(written.ok()) << written.failure().message();
  char buf[8] = {};
  EXPECT_EQ(::read(reader, buf, sizeof buf), 3);
  EXPECT_EQ(std::string(buf), "new");
  ::close(reader);
  EXPECT_TRUE(S_ISFIFO(lstat_of(dir.at("pipe")).st_mode));
}

TEST(OutputFile, NamesThatCannotBeAnOutputChangeNothing) {
  ScratchDir dir;
  dir.mkdir("a_dir");
  dir.write("read_only", "old");
  ASSERT_EQ(::chmod(dir.at("read_only").c_str(), 0444), 0);
  ASSERT_EQ(::symlink("loop", dir.at("loop").c_str()), 0);
  struct Case {
    const char* name;
    int err;
  };
  const Case cases[] = {
      {"a_dir", EISDIR},
      {"read_only", EACCES},
      {"loop", ELOOP},
      {"no/such/dir/out", ENOENT},
  };
  for (const Case& c : cases) {
    const IoResult<> written = write_output(c.name, "new");
    ASSERT_FALSE(written.ok()) << c.name;
    EXPECT_EQ(written.failure().err, c.err) << c.name << ": " << written.failure().message();
    EXPECT_EQ(written.failure().name, c.name);
  }
  EXPECT_EQ(dir.read("read_only"), "old");
}

}  // namespace
}  // namespace kelpday
