#include "commit/file_ops.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ScratchDir;

// Names of the entries of a directory, the temporary files included.
std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string bytes_of(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('A' + i % 23);
  return s;
}

TEST(CopyFile, PiecesAreAtMost5120BytesAndNoLargerThanTheFile) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> pieces;
  } cases[] = {
      {0, {}},        {1, {1}},          {100, {100}},
      {5120, {5120}}, {5121, {5120, 1}}, {12000, {5120, 5120, 1760}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.mkdir("DISP");
    dir.write("SRC", bytes_of(c.size));
    dir.write("DISP/OUT.BBS", "old contents");
    CopyReport report;
    ASSERT_TRUE(try_copy_file("SRC", "DISP\\OUT.BBS", &report)) << c.size;
    EXPECT_EQ(report.pieces, c.pieces) << c.size;
    EXPECT_EQ(report.bytes, c.size);
    EXPECT_EQ(dir.read("DISP/OUT.BBS"), bytes_of(c.size)) << c.size;
    EXPECT_EQ(entries(dir.at("DISP")), std::vector<std::string>{"OUT.BBS"}) << c.size;
  }
}

TEST(CopyFile, ReplacesAnExistingFileUnderItsOwnName) {
  ScratchDir dir;
  dir.write("welcome.c0", "new");
  dir.write("welcome.clr", "old");
  ASSERT_TRUE(try_copy_file("WELCOME.C0", "WELCOME.CLR"));
  EXPECT_EQ(dir.read("welcome.clr"), "new");
  EXPECT_FALSE(dir.exists("WELCOME.CLR"));
}

TEST(CopyFile, CopyingAFileOntoItselfKeepsIt) {
  ScratchDir dir;
  dir.write("SAME.BBS", bytes_of(9000));
  ASSERT_TRUE(try_copy_file("SAME.BBS", "same.bbs"));
  EXPECT_EQ(dir.read("SAME.BBS"), bytes_of(9000));
}

TEST(CopyFile, FailuresLeaveTheDestinationAsItWasAndSayWhichFile) {
  struct Case {
    const char* what;
    const char* source;
    const char* destination;
    const char* failing_name;
    int err;
  } cases[] = {
      {"missing source", "NONE.C1", "DISP\\OUT.CLR", "NONE.C1", ENOENT},
      {"source is a directory", "DISP", "DISP\\OUT.CLR", "DISP", EISDIR},
      {"missing directory", "SRC", "GONE\\OUT.CLR", "GONE\\OUT.CLR", ENOENT},
      {"read-only destination", "SRC", "DISP\\RO.CLR", "DISP\\RO.CLR", EACCES},
      {"destination is a directory", "SRC", "DISP\\SUB", "DISP\\SUB", EISDIR},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.mkdir("DISP/SUB");
    dir.write("SRC", "new contents");
    dir.write("DISP/OUT.CLR", "old");
    dir.write("DISP/RO.CLR", "read-only");
    ::chmod(dir.at("DISP/RO.CLR").c_str(), 0444);
    const IoResult<> copied = try_copy_file(c.source, c.destination);
    ASSERT_FALSE(copied.ok()) << c.what;
    EXPECT_EQ(copied.failure().name, c.failing_name) << c.what;
    EXPECT_EQ(copied.failure().err, c.err) << c.what;
    EXPECT_EQ(dir.read("DISP/OUT.CLR"), "old") << c.what;
    EXPECT_EQ(dir.read("DISP/RO.CLR"), "read-only") << c.what;
    EXPECT_EQ(entries(dir.at("DISP")), (std::vector<std::string>{"OUT.CLR", "RO.CLR", "SUB"}))
        << c.what;
  }
}

TEST(MoveFile, ReplacesTheDestinationOnlyWhenTheSourceIsThere) {
  ScratchDir dir;
  dir.mkdir("KDAT");
  dir.mkdir("DISP");
  dir.write("KDAT/XMAS.BBS", "prepared");
  dir.write("DISP/XMAS.BBS", "shown");
  EXPECT_EQ(*move_file("KDAT\\XMAS.BBS", "DISP\\XMAS.BBS"), MoveResult::moved);
  EXPECT_EQ(dir.read("DISP/XMAS.BBS"), "prepared");
  EXPECT_FALSE(dir.exists("KDAT/XMAS.BBS"));
  // A second move finds nothing to move and keeps the display file.
  EXPECT_EQ(*move_file("KDAT\\XMAS.BBS", "DISP\\XMAS.BBS"), MoveResult::source_missing);
  EXPECT_EQ(dir.read("DISP/XMAS.BBS"), "prepared");
}

TEST(MoveFile, MovesOntoAMissingDisplayFileAndKeepsAReadOnlyOne) {
  ScratchDir dir;
  dir.write("NEW.CLR", "prepared");
  EXPECT_EQ(*move_file("NEW.CLR", "SHOWN.CLR"), MoveResult::moved);
  EXPECT_EQ(dir.read("SHOWN.CLR"), "prepared");

  dir.write("NEW.CLR", "again");
  ::chmod(dir.at("SHOWN.CLR").c_str(), 0444);
  const IoResult<MoveResult> refused = move_file("NEW.CLR", "SHOWN.CLR");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().err, EACCES);
  EXPECT_EQ(refused.failure().name, "SHOWN.CLR");
  EXPECT_EQ(dir.read("SHOWN.CLR"), "prepared");
  EXPECT_EQ(dir.read("NEW.CLR"), "again");
}

}  // namespace
}  // namespace kelpday
