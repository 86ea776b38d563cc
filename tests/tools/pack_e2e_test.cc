// kdypack run as a program: files, exit status and log after each situation,
// write failures made for real.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/scratch_dir.h"
#include "tests/harness/terminal.h"
#include "tests/tools/program.h"
#include "tests/tools/records.h"

namespace kelpday::testing {
namespace {

const std::string kBanner = "KDYPACK - Packs KELPDAY Data File.\n";
const std::string kLogLine = "KDYPACK: File I/O Error\r\n";

// The number is the record's type, and 0 marks a deleted record. Only b and d go; the others keep
// their order and bytes, and 0xffff is there to show that a type other than 0 is kept however odd
// it is.
const std::string kData = data_record(1, 'a') + data_record(0, 'b') + data_record(4, 'c') +
                          data_record(0, 'd') + data_record(0xffff, 'e') + data_record(7, 'f');
const std::string kPacked =
    data_record(1, 'a') + data_record(4, 'c') + data_record(0xffff, 'e') + data_record(7, 'f');

enum class Needs { kNothing, kStrace };

struct Case {
  const char* what;
  Needs needs;
  std::function<void(ScratchDir&)> setup;
  // A function rather than a finished list, so that a strace command is put together only after
  // the loop has found that strace works.
  std::function<std::vector<std::string>()> command;
  int status;
  // The cases that put a directory or a FIFO in place of the file expect nullopt as well, so it
  // means that no schedule could be read there, not that the name is free.
  std::optional<std::string> data;  // nullopt: no KELPDAY.DAT
  std::optional<std::string> temp;  // nullopt: no KDYTEMP.220
  // An empty log passes for a missing one, since the check reads both as "".
  std::string log;                  // "" : no KELPDAY.LOG
};

std::vector<std::string> kdypack(std::vector<std::string> args = {}) {
  args.insert(args.begin(), KDYPACK_PATH);
  return args;
}

void data_file(ScratchDir& d) { d.write("KELPDAY.DAT", kData); }

TEST(Kdypack, EverySituation) {
  const Case cases[] = {
      {"packs", Needs::kNothing, data_file, [] { return kdypack(); }, 0, kPacked, std::nullopt, ""},
      {"empty data file", Needs::kNothing, [](ScratchDir& d) { d.write("KELPDAY.DAT", ""); },
       [] { return kdypack(); }, 0, "", std::nullopt, ""},
      {"all deleted", Needs::kNothing,
       [](ScratchDir& d) { d.write("KELPDAY.DAT", data_record(0, 'a') + data_record(0, 'b')); },
       [] { return kdypack(); }, 0, "", std::nullopt, ""},
      {"incomplete last record dropped", Needs::kNothing,
       [](ScratchDir& d) { d.write("KELPDAY.DAT", kData + data_record(2, 'z').substr(0, 30)); },
       [] { return kdypack(); }, 0, kPacked, std::nullopt, ""},
      {"old temporary file overwritten", Needs::kNothing,
       [](ScratchDir& d) {
         data_file(d);
         d.write("KDYTEMP.220", std::string(500, 'x'));
       },
       [] { return kdypack(); }, 0, kPacked, std::nullopt, ""},
      // No schedule here: said on the error output, nothing left behind.
      {"missing data file", Needs::kNothing, [](ScratchDir&) {}, [] { return kdypack(); }, 1,
       std::nullopt, std::nullopt, ""},
      {"missing data file, log kept", Needs::kNothing,
       [](ScratchDir& d) { d.write("KELPDAY.LOG", "KELPDAY 2.20: File I/O Error\r\n"); },
       [] { return kdypack(); }, 1, std::nullopt, std::nullopt, "KELPDAY 2.20: File I/O Error\r\n"},
      {"log grows by one line", Needs::kNothing,
       [](ScratchDir& d) {
         d.write("KELPDAY.LOG", "KELPDAY 2.20: File I/O Error\r\n");
         d.mkdir("KELPDAY.DAT");
       },
       [] { return kdypack(); }, 1, std::nullopt, std::nullopt,
       "KELPDAY 2.20: File I/O Error\r\n" + kLogLine},
      {"temporary file cannot be created", Needs::kNothing,
       [](ScratchDir& d) {
         data_file(d);
         d.mkdir("KDYTEMP.220");
       },
       [] { return kdypack(); }, 1, kData, std::nullopt, kLogLine},
      {"data file is a FIFO", Needs::kNothing,
       [](ScratchDir& d) { ::mkfifo(d.at("KELPDAY.DAT").c_str(), 0644); }, [] { return kdypack(); },
       1, std::nullopt, std::nullopt, kLogLine},
      {"planted link as temporary file", Needs::kNothing,
       [](ScratchDir& d) {
         data_file(d);
         d.write("VICTIM", "victim");
         ::symlink("VICTIM", d.at("KDYTEMP.220").c_str());
       },
       [] { return kdypack(); }, 0, kPacked, std::nullopt, ""},
      {"read-only data file", Needs::kNothing,
       [](ScratchDir& d) {
         data_file(d);
         ::chmod(d.at("KELPDAY.DAT").c_str(), 0444);
       },
       [] { return kdypack(); }, 255, kData, kPacked, ""},
      // A failed pack leaves the data file and no KDYTEMP.220.
      {"write of the records fails", Needs::kStrace, data_file,
       [] { return under_strace("write", "ENOSPC", "1", "KDYTEMP.220", kdypack()); }, 1, kData,
       std::nullopt, kLogLine},
      {"flush to disk fails", Needs::kStrace, data_file,
       [] { return under_strace("fsync", "EIO", "1", "KDYTEMP.220", kdypack()); }, 1, kData,
       std::nullopt, kLogLine},
      {"read error inside the data file", Needs::kStrace, data_file,
       [] { return under_strace("read", "EIO", "1", "KELPDAY.DAT", kdypack()); }, 1, kData,
       std::nullopt, kLogLine},
      // The second rename: the first puts the history's journal in place.
      {"final rename fails", Needs::kStrace, data_file,
       [] { return under_strace("rename,renameat,renameat2", "EIO", "2", "", kdypack()); }, 255,
       kData, kPacked, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs == Needs::kStrace && !strace_works()) {
      ADD_FAILURE() << "strace cannot trace here";
      continue;
    }
    ScratchDir dir;
    c.setup(dir);
    Outcome o = run_program(c.command());
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.output, "");  // no banner when the output is no terminal
    EXPECT_EQ(dir.read("KELPDAY.DAT"), c.data);
    EXPECT_EQ(dir.read("KDYTEMP.220"), c.temp);
    EXPECT_EQ(dir.read("KELPDAY.LOG").value_or(""), c.log);
  }
}

TEST(Kdypack, OnlyAPlainCommandLinePacks) {
  struct Line {
    std::vector<std::string> args;
    int status;
    const char* output;  // the start of standard output
  };
  // Asking for help or the version ends with status 0 but must not pack either. --wait needs a
  // value and the value must be a number, and a file name is refused because the program takes
  // none.
  const Line lines[] = {
      {{"--help"}, 0, "Usage: kdypack"},
      {{"-h"}, 0, "Usage: kdypack"},
      {{"--version"}, 0, "kdypack (KELPDAY) 2.20\nCopyright"},
      {{"-x"}, 64, ""},
      {{"KELPDAY.DAT"}, 64, ""},
      {{"/?"}, 64, ""},
      {{"--wait"}, 64, ""},
      {{"--wait=soon"}, 64, ""},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.args[0]);
    ScratchDir dir;
    data_file(dir);
    const Outcome o = run_program(kdypack(l.args));
    EXPECT_EQ(o.status, l.status);
    // A prefix test: where output is "" it matches anything, so the lines with status 64 do not
    // check standard output.
    EXPECT_EQ(o.output.rfind(l.output, 0), 0u) << o.output;
    EXPECT_EQ(dir.read("KELPDAY.DAT"), kData);
    EXPECT_FALSE(dir.exists("KDYTEMP.220"));
    EXPECT_FALSE(dir.exists("KELPDAY.LOG"));
  }
  // The counterpart to the loop: --wait with a proper value does pack, so the refusals above come
  // from the bad value and not from the option.
  ScratchDir dir;
  data_file(dir);
  EXPECT_EQ(run_program(kdypack({"--wait=0"})).status, 0);
  EXPECT_EQ(dir.read("KELPDAY.DAT"), kPacked);
}

// -C packs another directory's schedule, the one of the last -C when there
// are several; a directory that cannot be entered changes nothing.
TEST(Kdypack, DirectoryOptionPacksThatSchedule) {
  struct Line {
    std::vector<std::string> args;
    int status;
    const char* packed;  // the directory whose KELPDAY.DAT is packed, "" none
    const char* err;     // what standard error starts with
  };
  const Line lines[] = {
      {{"-C", "NODE1"}, 0, "NODE1", ""},
      {{"--directory=NODE1"}, 0, "NODE1", ""},
      {{"-CNODE1", "-C", "SUB"}, 0, "NODE1/SUB", ""},
      {{"-C", "NODE1/SUB", "-C", ".."}, 0, "NODE1", ""},
      {{"-C", "NOWHERE"}, 1, "", "kdypack: -C 'NOWHERE': No such file or directory\n"},
      {{"-C", "NODE1/KELPDAY.DAT"}, 1, "", "kdypack: -C 'NODE1/KELPDAY.DAT': Not a directory\n"},
      {{"-C", ""}, 64, "", "kdypack: option '-C' needs a directory"},
      {{"-C"}, 64, "", "kdypack: option '-C' needs an argument"},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.args[0]);
    ScratchDir dir;
    data_file(dir);
    dir.mkdir("NODE1");
    dir.mkdir("NODE1/SUB");
    for (const char* node : {"NODE1", "NODE1/SUB"})
      dir.write(std::string(node) + "/KELPDAY.DAT", kData);
    std::vector<std::string> cmd = {"sh", "-c", "exec \"$@\" 2>&1 >/dev/null", "sh", KDYPACK_PATH};
    cmd.insert(cmd.end(), l.args.begin(), l.args.end());
    const Outcome o = run_program(cmd);
    EXPECT_EQ(o.status, l.status);
    EXPECT_EQ(o.output.rfind(l.err, 0), 0u) << o.output;
    EXPECT_EQ(dir.read("KELPDAY.DAT"), kData);
    for (const char* node : {"NODE1", "NODE1/SUB"}) {
      EXPECT_EQ(dir.read(std::string(node) + "/KELPDAY.DAT"),
                std::string(node) == l.packed ? kPacked : kData)
          << node;
    }
  }
}

// cron mails whatever a job prints: the banner and the count removed are
// for a terminal, or asked.
TEST(Kdypack, BannerOnlyWhenAsked) {
  const std::string told = kBanner + "Removed 2 deleted records; 4 kept.\n";
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {{{}, ""}, {{"--verbose"}, told}, {{"-v"}, told}, {{"-v", "-w", "0"}, told}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "none" : c.args[0]);
    ScratchDir dir;
    data_file(dir);
    const Outcome o = run_program(kdypack(c.args));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.output, c.output);
    EXPECT_EQ(dir.read("KELPDAY.DAT"), kPacked);
  }
}

TEST(Kdypack, BannerOnATerminal) {
  ScratchDir dir;
  data_file(dir);
  // A real terminal as standard output brings the banner without any option. The directory is
  // handed over explicitly here, unlike with run_program().
  Terminal t({KDYPACK_PATH}, {.cwd = dir.path()});
  EXPECT_TRUE(t.wait_for_text("KDYPACK - Packs KELPDAY Data File.")) << t.screen_text();
  EXPECT_EQ(t.wait_exit(), 0);
  EXPECT_EQ(dir.read("KELPDAY.DAT"), kPacked);
}

TEST(Kdypack, WithoutADataFileLeavesNothingBehind) {
  ScratchDir dir;
  EXPECT_EQ(run_program(kdypack()).status, 1);
  // Catches a leftover of any name, where the table of situations looks only for the files it
  // knows.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Kdypack, LowerCaseDataFileKeepsItsName) {
  ScratchDir dir;
  // The packed copy has to replace the file under the name it was found by. Were it renamed to
  // KELPDAY.DAT, a file system that tells case apart would hold two schedules, the old one still
  // unpacked.
  dir.write("kelpday.dat", kData);
  EXPECT_EQ(run_program(kdypack()).status, 0);
  EXPECT_EQ(dir.read("kelpday.dat"), kPacked);
  EXPECT_FALSE(dir.exists("KELPDAY.DAT"));
}

TEST(Kdypack, UnwritableLogStillEndsWithTheCode) {
  // Two directories stand in the way: the one named KDYTEMP.220 makes the pack fail, and the one
  // named KELPDAY.LOG keeps that failure from being logged. The status must still be that of the
  // pack.
  ScratchDir dir;
  dir.mkdir("KELPDAY.LOG");
  data_file(dir);
  dir.mkdir("KDYTEMP.220");
  Outcome o = run_program(kdypack());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.output, "");  // no banner when the output is no terminal
}

// Writing through the link would overwrite VICTIM, and renaming the link itself would turn
// KELPDAY.DAT into a link. The first is checked by content, the second with lstat(), because
// stat() would follow the link and report a regular file.
TEST(Kdypack, PlantedLinkIsNotFollowed) {
  ScratchDir dir;
  data_file(dir);
  dir.write("VICTIM", "victim");
  ASSERT_EQ(::symlink("VICTIM", dir.at("KDYTEMP.220").c_str()), 0);
  EXPECT_EQ(run_program(kdypack()).status, 0);
  EXPECT_EQ(dir.read("VICTIM"), "victim");
  struct stat st;
  ASSERT_EQ(::lstat(dir.at("KELPDAY.DAT").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(Kdypack, RunAsRootKeepsTheDataFilesOwnerAndMode) {
  ASSERT_EQ(::geteuid(), 0u) << "the suite runs as root";
  ScratchDir dir;
  data_file(dir);
  ASSERT_EQ(::chown(dir.at("KELPDAY.DAT").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(dir.at("KELPDAY.DAT").c_str(), 0640), 0);
  EXPECT_EQ(run_program(kdypack()).status, 0);
  struct stat st;
  ASSERT_EQ(::stat(dir.at("KELPDAY.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.read("KELPDAY.DAT"), kPacked);
}

TEST(Kdypack, ReadsPastTheOldRecordLimit) {
  // 2,000 records: more than a 16-bit offset reaches.
  ScratchDir dir;
  std::string data, packed;
  for (int i = 0; i < 2000; ++i) {
    // Every third record, starting with the first, is deleted: 667 of the 2,000, which leaves
    // 1,333. The input takes 2,000 * 34 = 68,000 bytes.
    std::string r = data_record(i % 3 == 0 ? 0 : 1, static_cast<char>('A' + i % 26));
    // Writes the record's number into its first two bytes, low byte first: 300 becomes 0x2c, 0x01.
    // The letters repeat after 26 records, so without the number a lost or swapped record could go
    // unseen.
    r[0] = static_cast<char>(i & 0xff);
    r[1] = static_cast<char>(i >> 8);
    data += r;
    if (i % 3 != 0) packed += r;
  }
  dir.write("KELPDAY.DAT", data);
  EXPECT_EQ(run_program(kdypack()).status, 0);
  EXPECT_EQ(dir.read("KELPDAY.DAT"), packed);
}

TEST(Kdypack, FullDiskLeavesTheDataFile) {
  ASSERT_TRUE(small_disk_works()) << "no private mount namespace here";
  ScratchDir dir;
  // 40 KiB of records on a 64 KiB disk: the packed copy does not fit.
  std::string data;
  for (int i = 0; i < 1200; ++i) data += data_record(1, static_cast<char>('a' + i % 26));
  dir.mkdir("input");
  dir.write("input/KELPDAY.DAT", data);
  Outcome o = run_program(on_small_disk(64, shell_quote(KDYPACK_PATH)));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.output, "");  // no banner when the output is no terminal
  EXPECT_EQ(dir.read("result/KELPDAY.DAT"), data);
  // The full disk has no room for the log line either; the partial copy is
  // removed, giving the room back.
  EXPECT_EQ(dir.read("result/KELPDAY.LOG").value_or(""), "");
  EXPECT_FALSE(dir.exists("result/KDYTEMP.220"));
}

}  // namespace
}  // namespace kelpday::testing
