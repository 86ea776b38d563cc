// kdycvt run as a program: output, files, exit status and log after each
// situation, write failures made for real.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/scratch_dir.h"
#include "tests/tools/program.h"
#include "tests/tools/records.h"

namespace kelpday::testing {
namespace {

const std::string kBanner = "KELPDAY Conversion Program.\n";
const std::string kUsage =
    "\nKDYCVT Command Line usage:\n"
    "[d:][dir][...]KDYCVT[.EXE] -spath -l[y|n]\n"
    "\n"
    " -spath : Specifies the new KELPDAY Display files directory\n"
    " -l[y|n]: Specifies whether you would like the log file turned on or off\n"
    "\n"
    "Example:\n"
    " KDYCVT -s\\KELPDAY\\DISP -lY\n"
    "This specifies the directory \\KELPDAY\\DISP as the data directory\n"
    "and that the log file is turned on.";
const std::string kLogLine = "KDYCVT: File I/O Error\r\n";

// The arguments are taken by value, so the caller's list stays without the program path and can be
// used for several commands.
std::vector<std::string> kdycvt(std::vector<std::string> args) {
  args.insert(args.begin(), KDYCVT_PATH);
  return args;
}

std::string progress(const std::string& name) {
  return "\rConverting record for " + name + "         ";
}

// A rotated file, a type that is not converted, and a period.
const Legacy kNews{1, 4, 2, 1, "NEWSSRC", "C:\\SF\\OLD", 0, 0, "NEWS", 0, 0};
const Legacy kSkip{3, 9, 9, 9, "SKIPSRC", "C:\\SF\\SKIP", 1, 1, "SKIP", 1, 1};
// The two blanks after the path have to go before the closing backslash is added. This is the last
// record read, so its path, and not that of NEWS or SKIP, is the display path expected in
// KELPDAY.CFG.
const Legacy kXmas{2, 0, 0, 0, "XMASSRC", "E:\\SF\\DISP  ", 24, 12, "XMAS", 27, 12};

// A legacy record takes 70 bytes and a converted one 9 + 9 + 8 * 2 = 34, so these 210 bytes become
// the 102 of kConverted: one record from NEWS, none from SKIP, two from XMAS. The 4 and 2 that end
// both XMAS records are left over from NEWS.
const std::string kLegacyFile = kNews.bytes() + kSkip.bytes() + kXmas.bytes();

// NEWS rotates every run; XMAS is copied online on 12/24 and deleted on
// 12/27. Fields a record does not set keep the record before's values.
const std::string kConverted =
    field("NEWS", 9) + field("NEWSSRC", 9) + u16(1) + u16(0) + u16(0) + u16(0) + u16(0) + u16(1) +
    u16(4) + u16(2) + field("XMAS", 9) + field("XMASSRC", 9) + u16(3) + u16(0) + u16(0) + u16(12) +
    u16(24) + u16(0) + u16(4) + u16(2) + field("XMAS", 9) + field("XMASSRC", 9) + u16(4) + u16(0) +
    u16(0) + u16(12) + u16(27) + u16(0) + u16(4) + u16(2);

const std::string kDone =
    kBanner + progress("NEWS") + progress("SKIP") + progress("XMAS") + "\nKDYCVT is Done.\n";

TEST(Kdycvt, ConvertsTheLegacySchedule) {
  struct Case {
    std::vector<std::string> args;
    std::string data_path;
    std::uint16_t log_on;
  };
  // The data path ends in one backslash whether or not it was typed with one, and a bare -s gives
  // a lone backslash. The switches may come in either order, y counts in either case, and a bare
  // -l turns the log off.
  const Case cases[] = {
      {{"-sD:\\KDAT", "-lY"}, "D:\\KDAT\\", 1},
      {{"-ly", "-sD:\\KDAT\\"}, "D:\\KDAT\\", 1},
      {{"/sD:\\KDAT", "-ln"}, "D:\\KDAT\\", 0},
      {{"-s", "-l"}, "\\", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // run_program() is told no directory: the program works in the scratch directory because that
    // is the current one while dir lives. So dir has to be made before the run.
    ScratchDir dir;
    dir.write("KELPDAY.CFG", kLegacyFile);
    // Less than a record: no schedule, replaced but kept.
    dir.write("KELPDAY.DAT", std::string(20, 'o'));
    Outcome o = run_program(kdycvt(c.args));
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.output, kDone);
    EXPECT_EQ(dir.read("KELPDAY.DAT"), kConverted);
    EXPECT_EQ(dir.read("KELPDAY.BAK"), std::string(20, 'o'));
    EXPECT_EQ(dir.read("KELPDAY.CFG"), config_bytes("E:\\SF\\DISP\\", c.data_path, c.log_on));
    EXPECT_FALSE(dir.exists("KELPDAY.LOG"));
  }
}

// After the first run KELPDAY.CFG holds the configuration and no legacy records any more. What
// must stop the second run is the KELPDAY.DAT with whole records in it, unlike the 20 bytes in the
// test above, which are replaced.
TEST(Kdycvt, RunAgainOverAConvertedScheduleChangesNothing) {
  ScratchDir dir;
  dir.write("KELPDAY.CFG", kLegacyFile);
  ASSERT_EQ(run_program(kdycvt({"-sD:\\KDAT", "-lY"})).status, 0);
  const std::optional<std::string> configuration = dir.read("KELPDAY.CFG");
  Outcome o = run_program(kdycvt({"-sD:\\KDAT", "-lY"}));
  EXPECT_NE(o.status, 0);
  EXPECT_EQ(o.output, "");
  EXPECT_EQ(dir.read("KELPDAY.DAT"), kConverted);
  EXPECT_EQ(dir.read("KELPDAY.CFG"), configuration);
  // The first run found no KELPDAY.DAT to keep and the second replaced nothing, so neither may
  // leave a backup.
  EXPECT_FALSE(dir.exists("KELPDAY.BAK"));
  EXPECT_FALSE(dir.exists("KELPDAY.LOG"));

  // Told --force, it converts again and keeps the schedule it replaces.
  dir.write("KELPDAY.CFG", kLegacyFile);
  // Moves the first 34-byte record to the end. The file still holds three whole records but
  // differs from kConverted, so the backup can be told from the new schedule.
  const std::string edited = kConverted.substr(34) + kConverted.substr(0, 34);
  dir.write("KELPDAY.DAT", edited);
  o = run_program(kdycvt({"--force", "-sD:\\KDAT", "-lY"}));
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(dir.read("KELPDAY.DAT"), kConverted);
  EXPECT_EQ(dir.read("KELPDAY.BAK"), edited);
  EXPECT_EQ(dir.read("KELPDAY.CFG"), configuration);
}

TEST(Kdycvt, EmptyAndIncompleteLegacyFiles) {
  struct Case {
    const char* what;
    std::string legacy;
    std::string data;
    std::string display_path;
    std::string output;
  };
  const Case cases[] = {
      {"empty", "", "", "\\", kBanner + "\nKDYCVT is Done.\n"},
      {"incomplete last record", kNews.bytes() + kXmas.bytes().substr(0, 69),
       kConverted.substr(0, 34), "C:\\SF\\OLD\\",
       kBanner + progress("NEWS") + "\nKDYCVT is Done.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("kelpday.cfg", c.legacy);  // found without regard to case
    EXPECT_EQ(run_program(kdycvt({"-sD:\\KDAT", "-lY"})).output, c.output);
    EXPECT_EQ(dir.read("KELPDAY.DAT"), c.data);
    EXPECT_EQ(dir.read("kelpday.cfg"), config_bytes(c.display_path, "D:\\KDAT\\", 1));
  }
}

TEST(Kdycvt, UsageTouchesNoFile) {
  // The path typed has 3 + 55 + 2 = 60 characters, and the backslash added at its end makes 61,
  // one more than the configuration can take.
  const std::string long_path = "-sC:\\" + std::string(55, 'P') + "\\X";  // 61 after normalising
  // Both switches are needed, each of them once, and -s only in lower case. The pair of -lY and
  // -lN shows that two arguments are not enough when -s is not among them.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"-sD:\\KDAT"},
      {"-sD:\\KDAT", "-lY", "-lN"},
      {"-sD:\\KDAT", "-sE:\\KDAT"},
      {"-lY", "-lN"},
      {"-SD:\\KDAT", "-lY"},
      {long_path, "-lY"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.size());
    ScratchDir dir;
    dir.write("KELPDAY.CFG", kLegacyFile);
    // A usage error: the usage text goes to standard error.
    Outcome o = run_program(kdycvt(args));
    EXPECT_EQ(o.status, 64);
    EXPECT_EQ(o.output, "");
    EXPECT_EQ(dir.read("KELPDAY.CFG"), kLegacyFile);
    EXPECT_FALSE(dir.exists("KELPDAY.DAT"));
    EXPECT_FALSE(dir.exists("KELPDAY.LOG"));
  }
}

// -C converts the schedule of another directory; one that cannot be entered,
// or a usage error, changes nothing anywhere.
TEST(Kdycvt, DirectoryOptionConvertsThatSchedule) {
  struct Line {
    std::vector<std::string> args;
    int status;
    bool converted;   // NODE1's schedule
    const char* err;  // what standard error starts with
  };
  const Line lines[] = {
      {{"-C", "NODE1", "-sD:\\KDAT", "-lY"}, 0, true, ""},
      {{"-sD:\\KDAT", "--directory=NODE1", "-lY"}, 0, true, ""},
      {{"-C", "NOWHERE", "-sD:\\KDAT", "-lY"},
       2,
       false,
       "kdycvt: -C 'NOWHERE': No such file or directory\n"},
      {{"-C", "", "-sD:\\KDAT", "-lY"}, 64, false, "kdycvt: option '-C' needs a directory"},
      {{"-C", "NODE1", "-lY"}, 64, false, "KELPDAY Conversion Program."},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.args[0] + " " + l.args[1]);
    ScratchDir dir;
    dir.write("KELPDAY.CFG", kLegacyFile);
    dir.mkdir("NODE1");
    dir.write("NODE1/KELPDAY.CFG", kLegacyFile);
    std::vector<std::string> cmd = {"sh", "-c", "exec \"$@\" 2>&1 >/dev/null", "sh", KDYCVT_PATH};
    cmd.insert(cmd.end(), l.args.begin(), l.args.end());
    const Outcome o = run_program(cmd);
    EXPECT_EQ(o.status, l.status);
    EXPECT_EQ(o.output.rfind(l.err, 0), 0u) << o.output;
    EXPECT_EQ(dir.read("KELPDAY.CFG"), kLegacyFile);
    EXPECT_FALSE(dir.exists("KELPDAY.DAT"));
    EXPECT_EQ(dir.read("NODE1/KELPDAY.CFG"),
              l.converted ? config_bytes("E:\\SF\\DISP\\", "D:\\KDAT\\", 1) : kLegacyFile);
    EXPECT_EQ(dir.read("NODE1/KELPDAY.DAT"),
              l.converted ? std::optional<std::string>(kConverted) : std::nullopt);
  }
}

// The historic usage text stays word for word, though it calls the -s
// directory the display files directory; the option list says what -s sets.
TEST(Kdycvt, HelpSaysWhatTheSwitchesSet) {
  const Outcome o = run_program(kdycvt({"--help"}));
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.output.find(" -spath : Specifies the new KELPDAY Display files directory\n"),
            std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find("This specifies the directory \\KELPDAY\\DISP as the data directory\n"),
            std::string::npos);
  EXPECT_NE(o.output.find(" -sPATH             : the KELPDAY Data Path of KELPDAY.CFG, the "
                          "directory of\n"),
            std::string::npos)
      << o.output;
  EXPECT_NE(o.output.find(" -l[y|n]            : the log switch of KELPDAY.CFG"),
            std::string::npos);
}

TEST(Kdycvt, LongestDataPathFits) {
  ScratchDir dir;
  dir.write("KELPDAY.CFG", "");
  // 3 + 56 + 1 = 60 characters, which leaves one byte of the 61-byte field. The argument is cut to
  // 59, without the closing backslash, so that the program's own backslash brings the path up to
  // the limit.
  const std::string sixty = "C:\\" + std::string(56, 'P') + "\\";
  EXPECT_EQ(run_program(kdycvt({"-s" + sixty.substr(0, 59), "-lY"})).status, 0);
  EXPECT_EQ(dir.read("KELPDAY.CFG"), config_bytes("\\", sixty, 1));
}

enum class Needs { kNothing, kStrace };

TEST(Kdycvt, FileErrorsKeepTheLegacySchedule) {
  struct Case {
    const char* what;
    Needs needs;
    std::function<void(ScratchDir&)> setup;
    std::function<std::vector<std::string>()> command;
    std::optional<std::string> legacy;  // KELPDAY.CFG afterwards
    bool data_there;                    // KELPDAY.DAT afterwards
    bool logged = true;                 // KELPDAY.LOG has the line
  };
  const std::vector<std::string> args = {"-sD:\\KDAT", "-lY"};
  const auto legacy = [](ScratchDir& d) { d.write("KELPDAY.CFG", kLegacyFile); };
  const Case cases[] = {
      // Nothing to convert: said, and no file is made, not even the log.
      {"legacy file missing", Needs::kNothing, [](ScratchDir&) {}, [&] { return kdycvt(args); },
       std::nullopt, false, false},
      {"data file cannot be created", Needs::kNothing,
       [&](ScratchDir& d) {
         legacy(d);
         d.mkdir("KELPDAY.DAT");
       },
       [&] { return kdycvt(args); }, kLegacyFile, true},
      {"configuration file is read-only", Needs::kNothing,
       [&](ScratchDir& d) {
         legacy(d);
         ::chmod(d.at("KELPDAY.CFG").c_str(), 0444);
       },
       [&] { return kdycvt(args); }, kLegacyFile, true},
      // The records go to a temporary file, whose name strace cannot be
      // told: the first write and the first flush of the run are its own.
      // A failed conversion leaves no KELPDAY.DAT.
      {"the write of the records fails", Needs::kStrace, legacy,
       [&] { return under_strace("write,pwrite64", "ENOSPC", "1", "", kdycvt(args)); }, kLegacyFile,
       false},
      {"read error inside the legacy file", Needs::kStrace, legacy,
       [&] { return under_strace("read", "EIO", "2", "KELPDAY.CFG", kdycvt(args)); }, kLegacyFile,
       false},
      {"data file cannot be flushed", Needs::kStrace, legacy,
       [&] { return under_strace("fsync", "EIO", "1", "", kdycvt(args)); }, kLegacyFile, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs == Needs::kStrace && !strace_works()) {
      ADD_FAILURE() << "strace cannot trace here";
      continue;
    }
    // The first write of the run is the sanitizers' own in their build;
    // the plain build runs these cases.
    if (c.needs == Needs::kStrace && KELPDAY_SANITIZED) continue;
    ScratchDir dir;
    c.setup(dir);
    Outcome o = run_program(c.command());
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(dir.read("KELPDAY.CFG"), c.legacy);
    EXPECT_EQ(dir.exists("KELPDAY.DAT"), c.data_there);
    if (c.logged) {
      EXPECT_EQ(dir.read("KELPDAY.LOG"), kLogLine);
    } else {
      EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
    EXPECT_EQ(o.output.find("KDYCVT is Done."), std::string::npos);
  }
}

TEST(Kdycvt, ReadsPastTheOldLegacyLimit) {
  // 1,000 legacy records: more than a 16-bit offset reaches.
  ScratchDir dir;
  std::string legacy_file;
  for (int i = 0; i < 1000; ++i) {
    Legacy l = kNews;
    // Gives each record its own number, so that the check below can tell the last record from a
    // repeat of an earlier one. The 1,000 legacy records take 70,000 bytes, past the 65,535 of a
    // 16-bit offset.
    l.next_index = static_cast<std::uint16_t>(i);
    legacy_file += l.bytes();
  }
  dir.write("KELPDAY.CFG", legacy_file);
  EXPECT_EQ(run_program(kdycvt({"-sD:\\KDAT", "-lY"})).status, 0);
  std::optional<std::string> data = dir.read("KELPDAY.DAT");
  ASSERT_TRUE(data.has_value());
  ASSERT_EQ(data->size(), 1000u * 34);
  // The index is the last field of a converted record, at bytes 32 and 33. For the last record
  // that is offset 999 * 34 + 32 = 33,998.
  EXPECT_EQ(data->substr(999 * 34 + 32, 2), u16(999));
}

TEST(Kdycvt, FullDiskKeepsTheLegacySchedule) {
  ASSERT_TRUE(small_disk_works()) << "no private mount namespace here";
  ScratchDir dir;
  // 7,000 bytes of legacy records fill an 8 KiB disk: the data file has no room.
  std::string legacy_file;
  for (int i = 0; i < 100; ++i) legacy_file += kNews.bytes();
  dir.mkdir("input");
  dir.write("input/KELPDAY.CFG", legacy_file);
  Outcome o = run_program(on_small_disk(8, shell_quote(KDYCVT_PATH) + " -sD:\\\\KDAT -lY"));
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(dir.read("result/KELPDAY.CFG"), legacy_file);
  EXPECT_EQ(dir.read("result/KELPDAY.LOG").value_or(""), "");  // no room for it either
}

}  // namespace
}  // namespace kelpday::testing
