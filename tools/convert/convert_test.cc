#include "tools/convert/convert.h"
#include "platform/replacement_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>
#include <vector>

#include "common/config.h"
#include "common/dos_record_limit.h"
#include "common/error_testing.h"
#include "common/history_writer.h"
#include "common/left_records.h"
#include "common/record.h"
#include "platform/captured_output.h"
#include "platform/file_size_limit.h"
#include "platform/scratch_dir.h"
#include "tools/convert/legacy_record.h"

namespace kelpday {
namespace {

using testing::ErrorExitTrap;

// Covers the order of the two arguments, the ignored first character, the values of the log switch
// and the length limit of the data path.
TEST(ConvertArgs, RecognisedBySecondCharacter) {
  // Three characters of drive and root, 56 of name and the closing backslash make 60.
  const std::string long60 = "C:\\" + std::string(56, 'D') + "\\";  // 60 with the backslash
  struct Case {
    std::vector<const char*> args;
    bool ok;
    const char* data_path;
    std::uint16_t log_on;
  };
  // The named strings must outlive the table, which holds bare pointers into them. Without its
  // backslash the path has 59 characters and normalising brings it back to 60, which still fits;
  // with three trailing blanks it also ends at 60. With an X after the backslash it is 61 before
  // normalising and is refused.
  const std::string at60 = long60.substr(0, 59);
  const std::string over = "-s" + long60 + "X";
  const std::string exact = "-s" + at60;
  const std::string exact_blanks = "-s" + long60 + "   ";
  const Case cases[] = {
      {{"-sD:\\KDAT", "-lY"}, true, "D:\\KDAT\\", 1},
      {{"-lY", "-sD:\\KDAT"}, true, "D:\\KDAT\\", 1},
      {{"-sD:\\KDAT", "-ly"}, true, "D:\\KDAT\\", 1},
      {{"-sD:\\KDAT", "-ln"}, true, "D:\\KDAT\\", 0},
      {{"-sD:\\KDAT", "-lx"}, true, "D:\\KDAT\\", 0},
      {{"-sD:\\KDAT", "-l"}, true, "D:\\KDAT\\", 0},
      {{"-sD:\\KDAT", "-lyes"}, true, "D:\\KDAT\\", 0},
      {{"/sD:\\KDAT", "xlY"}, true, "D:\\KDAT\\", 1},
      {{"-s", "-lY"}, true, "\\", 1},
      {{"-sD:\\KDAT\\  ", "-lY"}, true, "D:\\KDAT\\", 1},
      {{exact.c_str(), "-lY"}, true, long60.c_str(), 1},
      {{exact_blanks.c_str(), "-lY"}, true, long60.c_str(), 1},
      {{over.c_str(), "-lY"}, false, "", 0},
      {{"-SD:\\KDAT", "-lY"}, false, "", 0},  // upper-case S is not recognised
      {{"-sA", "-sB"}, false, "", 0},         // no -l
      {{"-lY", "-lN"}, false, "", 0},         // no -s
      {{"-", "-lY"}, false, "", 0},
      {{"-sD:\\KDAT"}, false, "", 0},
      {{"-sD:\\KDAT", "-lY", "-lN"}, false, "", 0},
      {{}, false, "", 0},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"KDYCVT"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const char* a : c.args) shown += std::string(a) + " ";
    SCOPED_TRACE(shown);
    ConvertArgs a = parse_convert_args(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(a.ok, c.ok);
    // A refused command line may still have left a path in data_path, as the overlong one does, so
    // the other fields count only when ok is set.
    if (c.ok) {
      EXPECT_EQ(a.data_path, c.data_path);
      EXPECT_EQ(a.log_on, c.log_on);
    }
  }
}

// One encoded legacy record with fixed counters and a period from 1 June to 30 June. Type 1
// converts to one schedule record, type 2 to two, and types 0 and 3 to none. The path is copied
// without a terminator and must fit the display_path field.
std::string legacy(std::uint16_t type, const char* name, const char* path,
                   const char* source = "SRC") {
  LegacyScheduleRecord r;
  r.record_type = type;
  r.file_count = 3;
  r.next_index = 1;
  set_name_text(r.display_name, name);
  set_name_text(r.source_name, source);
  std::copy_n(path, std::strlen(path), r.display_path.begin());
  r.on_day = 1;
  r.on_month = 6;
  r.off_day = 30;
  r.off_month = 6;
  const auto b = encode_legacy(r);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Runs the converter with its exits trapped and keeps what it printed. run_convert fills the
// global config, so both it and the record state are reset before and after each test; otherwise
// one test's paths would show up in the next.
class ConvertRun : public ::testing::Test {
 protected:
  void SetUp() override {
    record_reset();
    config = ConfigRecord{};
  }
  void TearDown() override {
    record_reset();
    config = ConfigRecord{};
  }
  // Parses the arguments as the program would and sets force by hand, since the parser never sets
  // it. Usage and file errors leave through error_exit, refusals and finished conversions through
  // a plain return; -1000 from the trap means that no exit took place, and the returned status is
  // used instead. Each call overwrites output_ and said_.
  int run(std::vector<const char*> args, bool force = false) {
    args.insert(args.begin(), "KDYCVT");
    ConvertArgs parsed = parse_convert_args(static_cast<int>(args.size()), args.data());
    parsed.force = force;
    testing::CapturedOutput out, err;
    int status = -1;
    int code = ErrorExitTrap::exit_code_of(
        [&] { status = run_convert(parsed, out.stream(), err.stream()); });
    output_ = out.text();
    said_ = err.text();
    return code == -1000 ? status : code;
  }
  // Whether a temporary file of a replacement is left in the directory.
  bool temp_left() const {
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      // rfind from position 0 matches at the start of the name and nowhere else.
      if (e.path().filename().string().rfind(kReplacementTempPrefix, 0) == 0) return true;
    }
    return false;
  }
  // Decodes KELPDAY.DAT in steps of one whole record; a missing file gives an empty list.
  std::vector<ScheduleRecord> records() {
    std::vector<ScheduleRecord> out;
    std::string d = dir_.read("KELPDAY.DAT").value_or("");
    for (std::size_t i = 0; i + kRecordSize <= d.size(); i += kRecordSize) {
      out.push_back(decode_record(reinterpret_cast<const std::uint8_t*>(d.data() + i)));
    }
    return out;
  }
  ConfigRecord written_config() {
    std::string c = dir_.read("KELPDAY.CFG").value_or("");
    EXPECT_EQ(c.size(), kConfigSize);
    // Keeps the decoder within the buffer even when the size check above has failed, as it does
    // not end the test.
    c.resize(kConfigSize);
    return decode_config(reinterpret_cast<const std::uint8_t*>(c.data()));
  }
  testing::ScratchDir dir_;
  ErrorExitTrap trap_;
  std::string output_;
  std::string said_;  // what went to the error output
};

// The input is four whole records and one cut to 69 of its 70 bytes. NEWS gives one schedule
// record and XMAS two, while SKIP and ODD give none but still get a progress line, so three
// records come out. TAIL gets no line at all.
TEST_F(ConvertRun, ConvertsEachTypeInOrder) {
  dir_.write("KELPDAY.CFG", legacy(1, "NEWS", "C:\\OLD") + legacy(0, "SKIP", "C:\\OLD") +
                                legacy(2, "XMAS", "E:\\SF\\DISP  ") + legacy(3, "ODD", "X") +
                                legacy(2, "TAIL", "IGNORED").substr(0, 69));
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), 0);
  EXPECT_EQ(output_, std::string(kConvertBanner) +
                         "\rConverting record for NEWS         "
                         "\rConverting record for SKIP         "
                         "\rConverting record for XMAS         "
                         "\rConverting record for ODD         "
                         "\nKDYCVT is Done.\n");
  std::vector<ScheduleRecord> r = records();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].kind, 1);
  EXPECT_EQ(name_text(r[0].display_name), "NEWS");
  EXPECT_EQ(r[0].rotation_mode, 0);
  EXPECT_EQ(r[0].last_run_or_month, 0);
  // A period splits into a record of kind 3 for its first day, 1 June, and one of kind 4 for its
  // last, 30 June.
  EXPECT_EQ(r[1].kind, 3);
  EXPECT_EQ(name_text(r[1].display_name), "XMAS");
  EXPECT_EQ(r[1].last_run_or_month, 6);
  EXPECT_EQ(r[1].day, 1);
  EXPECT_EQ(r[1].file_count, 3);  // carried over from the rotate record
  EXPECT_EQ(r[2].kind, 4);
  EXPECT_EQ(r[2].day, 30);
  ConfigRecord c = written_config();
  // The last whole legacy record's directory; the incomplete one is not read.
  EXPECT_EQ(path_text(c.display_path), "X\\");
  EXPECT_EQ(path_text(c.data_path), "D:\\KDAT\\");
  EXPECT_EQ(c.log_on, 1);
}

// The converted schedule is this side's: KELPDAY.RUN's digests, when it
// keeps them, become those of the records written.
TEST_F(ConvertRun, TheConvertedRecordsAreWhatThisSideLeft) {
  dir_.write("KELPDAY.CFG", legacy(1, "NEWS", "C:\\OLD") + legacy(2, "XMAS", "E:\\SF\\DISP"));
  dir_.write("KELPDAY.RUN", "2027-01-01\r\nleft 2027-01-03 1 01234567\r\n");
  ASSERT_EQ(run({"-sD:\\KDAT", "-lY"}), 0) << said_;
  EXPECT_EQ(dir_.read("KELPDAY.RUN"),
            "2027-01-01\r\n" + format_left_line(left_records("2027-01-03", records())) + "\r\n");
}

// The 12 bytes in KELPDAY.DAT are less than one record, so the run is not refused, yet the file is
// not empty and so is backed up. With no legacy record read, the display path is empty and
// normalises to a lone backslash.
TEST_F(ConvertRun, EmptyLegacyFileGivesEmptyDataFile) {
  dir_.write("KELPDAY.CFG", "");
  dir_.write("KELPDAY.DAT", "old contents");
  EXPECT_EQ(run({"-lN", "-s\\KELPDAY\\DISP"}), 0);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "");
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "old contents");  // no record, but kept
  ConfigRecord c = written_config();
  EXPECT_EQ(path_text(c.display_path), "\\");
  EXPECT_EQ(path_text(c.data_path), "\\KELPDAY\\DISP\\");
  EXPECT_EQ(c.log_on, 0);
}

// The usage text must come before the converter looks at its files. The cases are too few
// arguments, too many, and two of the same kind, so that either -l or -s is missing. The exit code
// is 0 even so.
TEST_F(ConvertRun, BadArgumentsPrintUsageAndTouchNothing) {
  const std::string legacy_file = legacy(1, "NEWS", "C:\\OLD");
  const std::vector<std::vector<const char*>> cases = {
      {}, {"-sD:\\KDAT"}, {"-sD:\\KDAT", "-lY", "-x"}, {"-sA", "-sB"}, {"-lY", "-ln"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.size());
    dir_.write("KELPDAY.CFG", legacy_file);
    dir_.write("KELPDAY.DAT", "data");
    EXPECT_EQ(run(args), 0);
    EXPECT_EQ(output_, std::string(kConvertBanner) + kConvertUsage);
    EXPECT_EQ(dir_.read("KELPDAY.CFG"), legacy_file);
    EXPECT_EQ(dir_.read("KELPDAY.DAT"), "data");
    EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  }
}

// The legacy file is opened before the banner is printed, hence the empty output. The old
// KELPDAY.DAT survives because it is replaced only at the commit, which this run never reaches.
TEST_F(ConvertRun, MissingLegacyFileTouchesNoDataFile) {
  dir_.write("KELPDAY.DAT", "data");
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), 2);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "data");
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KDYCVT: File I/O Error\r\n");
}

TEST_F(ConvertRun, DataFileThatCannotBeCreatedKeepsTheLegacyFile) {
  const std::string legacy_file = legacy(1, "NEWS", "C:\\OLD");
  dir_.write("KELPDAY.CFG", legacy_file);
  // A directory under the data file's name cannot be replaced by a file. KELPDAY.CFG is rewritten
  // after the commit has succeeded, so the failure must leave the legacy records untouched.
  dir_.mkdir("KELPDAY.DAT");
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), 2);
  EXPECT_EQ(dir_.read("KELPDAY.CFG"), legacy_file);
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KDYCVT: File I/O Error\r\n");
}

TEST_F(ConvertRun, ConvertedScheduleIsNotConvertedAgain) {
  dir_.write("KELPDAY.CFG", legacy(1, "NEWS", "C:\\OLD") + legacy(2, "XMAS", "C:\\OLD"));
  ASSERT_EQ(run({"-sD:\\KDAT", "-lY"}), 0);
  const std::string schedule = dir_.read("KELPDAY.DAT").value();
  const std::string configuration = dir_.read("KELPDAY.CFG").value();
  ASSERT_EQ(schedule.size(), 3 * kRecordSize);

  // KELPDAY.CFG is now the configuration: read as a legacy file it would
  // give no record and wipe the schedule.
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), kConvertRefused);
  EXPECT_EQ(output_, "");
  EXPECT_EQ(said_,
            "kdycvt: KELPDAY.DAT already holds a schedule of 3 records; nothing was converted.\n"
            "kdycvt: --force replaces it, keeping the old one as KELPDAY.BAK.\n");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), schedule);
  EXPECT_EQ(dir_.read("KELPDAY.CFG"), configuration);
  EXPECT_FALSE(dir_.exists("KELPDAY.BAK"));
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  EXPECT_FALSE(temp_left());

  // Forced, it converts and keeps the old schedule.
  dir_.write("KELPDAY.CFG", legacy(1, "MENU", "C:\\OLD"));
  dir_.write("KELPDAY.BAK", "an older backup");
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}, true), 0);
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), schedule);
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(name_text(records()[0].display_name), "MENU");
  EXPECT_FALSE(temp_left());
}

// Without --force a KELPDAY.DAT that holds a whole record, one is enough,
// is refused and stays as it was; less than a record is no schedule.
TEST_F(ConvertRun, OneRecordIsASchedule) {
  struct Case {
    std::size_t size;  // of KELPDAY.DAT before
    bool refused;
  };
  const Case cases[] = {
      {0, false}, {kRecordSize - 1, false}, {kRecordSize, true}, {kRecordSize + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string legacy_file = legacy(1, "NEWS", "C:\\OLD");
    const std::string before(c.size, 'r');
    dir_.write("KELPDAY.CFG", legacy_file);
    dir_.write("KELPDAY.DAT", before);
    std::filesystem::remove(dir_.at("KELPDAY.BAK"));
    const int status = run({"-sD:\\KDAT", "-lY"});
    if (c.refused) {
      EXPECT_EQ(status, kConvertRefused);
      EXPECT_EQ(said_,
                "kdycvt: KELPDAY.DAT already holds a schedule of 1 record; nothing was converted.\n"
                "kdycvt: --force replaces it, keeping the old one as KELPDAY.BAK.\n");
      EXPECT_EQ(dir_.read("KELPDAY.DAT"), before);
      EXPECT_EQ(dir_.read("KELPDAY.CFG"), legacy_file);
      EXPECT_FALSE(dir_.exists("KELPDAY.BAK"));
    } else {
      EXPECT_EQ(status, 0) << said_;
      ASSERT_EQ(records().size(), 1u);
      EXPECT_EQ(name_text(records()[0].display_name), "NEWS");
    }
    EXPECT_FALSE(temp_left());
  }
}

TEST_F(ConvertRun, NamesThatCannotNameAFileAreReportedNotConverted) {
  struct Case {
    std::uint16_t type;
    const char* display;
    const char* source;
    const char* report;  // nullptr: converted
  };
  const Case cases[] = {
      {1, "../../V", "SRC", "display name \"../../V\": the name holds a dot"},
      {2, "..\\..\\S", "SRC", "display name \"..\\..\\S\": the name holds a dot"},
      {2, "SF\\DISP", "SRC", "display name \"SF\\DISP\": the name holds a directory separator"},
      {1, "C:AUTO", "SRC", "display name \"C:AUTO\": the name holds a drive colon"},
      {2, "NEWS.BBS", "SRC", "display name \"NEWS.BBS\": the name holds a dot"},
      {1, "\x1b[2J", "SRC", "display name \"\\x1B[2J\": the name holds a control character"},
      {1, "", "SRC", "display name \"\": the name is empty"},
      {2, "   ", "SRC", "display name \"   \": the name is empty"},
      {1, "GOOD", "UP/X", "source name \"UP/X\": the name holds a directory separator"},
      {2, "GOOD", "", "source name \"\": the name is empty"},
      {1, "GOOD  ", "SRC  ", nullptr},  // trailing blanks are padding
      {0, "../../V", "", nullptr},      // not converted anyway: nothing to say
  };
  std::string file;
  std::string expected;
  std::size_t records_expected = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    file += legacy(c.type, c.display, "C:\\OLD", c.source);
    if (c.report != nullptr) {
      expected +=
          "kdycvt: legacy record " + std::to_string(i) + " not converted: " + c.report + "\n";
    } else if (c.type != 0) {
      ++records_expected;
    }
  }
  dir_.write("KELPDAY.CFG", file);
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), kConvertIncomplete);
  EXPECT_EQ(said_, expected);
  // The progress line shows no control character either.
  EXPECT_NE(output_.find("\rConverting record for \\x1B[2J  "), std::string::npos);
  EXPECT_EQ(output_.find('\x1b'), std::string::npos);
  const std::vector<ScheduleRecord> r = records();
  ASSERT_EQ(r.size(), records_expected);
  EXPECT_EQ(name_text(r[0].display_name), "GOOD  ");
  EXPECT_EQ(path_text(written_config().display_path), "C:\\OLD\\");
}

// Each run adds two entries to the history, so the second run's begin at index 2.
TEST_F(ConvertRun, EachConversionIsInTheHistory) {
  const auto history = [] {
    std::vector<HistoryEntry> e;
    read_history({}, {}, [&](const HistoryEntry& entry) { e.push_back(entry); });
    return e;
  };
  dir_.write("KELPDAY.CFG", legacy(1, "NEWS", "C:\\OLD") + legacy(2, "XMAS", "C:\\OLD") +
                                legacy(1, "A.B", "C:\\OLD"));
  ASSERT_EQ(run({"-sD:\\KDAT", "-lY"}), kConvertIncomplete);
  std::vector<HistoryEntry> e = history();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].program, "kdycvt");
  EXPECT_EQ(e[0].action, "convert");
  // Three legacy records are read. NEWS gives one schedule record and XMAS two, so three are
  // written, and A.B is left out because of its dot. That one omission makes the result "failed",
  // although the rest was converted.
  EXPECT_EQ(std::make_tuple(e[1].records, e[1].changed, e[1].failed), std::make_tuple(3u, 3u, 1u));
  EXPECT_EQ(e[1].result, "failed");

  // A conversion that fails is told with its reason.
  std::remove(dir_.at("KELPDAY.CFG").c_str());
  // Forced, because KELPDAY.DAT now holds three records and the run would otherwise be refused
  // before it tried to open the missing file.
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}, true), 2);
  e = history();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[2].result, "failed");
  EXPECT_EQ(e[2].reason, "KELPDAY.CFG: No such file or directory");
}

// Dates that never come were kept by the old programs: converted as they
// are, each told on the error output, and the conversion is complete.
TEST_F(ConvertRun, RecordsThatCanNeverFireAreConvertedWithAWarning) {
  const auto period = [](const char* name, int on_day, int on_month, int off_day, int off_month) {
    LegacyScheduleRecord r;
    r.record_type = 2;
    set_name_text(r.display_name, name);
    set_name_text(r.source_name, "SRC");
    r.on_day = static_cast<signed char>(on_day);
    r.on_month = static_cast<signed char>(on_month);
    r.off_day = static_cast<signed char>(off_day);
    r.off_month = static_cast<signed char>(off_month);
    const auto b = encode_legacy(r);
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  };
  dir_.write("KELPDAY.CFG", period("FEB", 30, 2, 1, 3) + period("GOOD", 24, 12, 27, 12) +
                                period("ODD", 1, 1, 5, 13));
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), 0);
  EXPECT_EQ(said_,
            "kdycvt: warning: legacy record 0 (FEB) never fires: day 30 of month 2 never comes "
            "(1 to 29)\n"
            "kdycvt: warning: legacy record 2 (ODD) never fires: month 13 never comes (1 to 12)\n");
  const std::vector<ScheduleRecord> r = records();
  ASSERT_EQ(r.size(), 6u);  // each period is a copy online and a delete offline
  EXPECT_EQ(r[0].day, 30);
  EXPECT_EQ(r[5].last_run_or_month, 13);
}

TEST_F(ConvertRun, ManyLegacyRecordsInBlocks) {
  std::string file;
  // The converter reads 4096 records at a time, so 9001 take two full blocks and a third of 809
  // records plus 40 bytes of TAIL. Record 4096 is the first of the second block and 9000 the last
  // whole one, where a slip at a block boundary would show.
  for (int i = 0; i < 9001; ++i) file += legacy(1, ("N" + std::to_string(i)).c_str(), "C:\\OLD");
  dir_.write("KELPDAY.CFG", file + legacy(1, "TAIL", "C:\\TAIL").substr(0, 40));
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), 0);
  const std::vector<ScheduleRecord> r = records();
  ASSERT_EQ(r.size(), 9001u);
  EXPECT_EQ(name_text(r[4096].display_name), "N4096");
  EXPECT_EQ(name_text(r[9000].display_name), "N9000");
  // TAIL is incomplete, so its directory must not replace that of the last whole record.
  EXPECT_EQ(path_text(written_config().display_path), "C:\\OLD\\");
}

TEST_F(ConvertRun, WarnsPastWhatTheDosProgramsAddress) {
  const std::string one = legacy(1, "NEWS", "C:\\OLD");
  std::string file;
  for (std::uint64_t i = 0; i < kDosRecordLimit; ++i) file += one;
  // A record that is not converted does not count.
  dir_.write("KELPDAY.CFG", file + legacy(0, "SKIP", "C:\\OLD"));
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), 0);
  EXPECT_EQ(records().size(), kDosRecordLimit);
  EXPECT_EQ(said_, "");
  std::filesystem::remove(std::filesystem::path(dir_.path()) / "KELPDAY.DAT");
  dir_.write("KELPDAY.CFG", file + one);
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), 0);
  EXPECT_EQ(records().size(), kDosRecordLimit + 1);
  EXPECT_EQ(said_,
            "kdycvt: warning: the schedule holds 1929 records, more than the 1,928 that the DOS "
            "programs can address: a DOS KELPDAY or KDYPACK must not use it\n");
}

// The 7,000-byte legacy file must be in place before the limit applies, as it is larger than the
// limit itself.
TEST_F(ConvertRun, FailedWriteKeepsEverythingAsItWas) {
  std::string file;
  for (int i = 0; i < 100; ++i) file += legacy(1, "NEWS", "C:\\OLD");
  dir_.write("KELPDAY.CFG", file);
  dir_.write("KELPDAY.DAT", "short");
  {
    testing::ScopedFileSizeLimit full(1000);  // the converted records need 3,400 bytes
    EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), 2);
  }
  // Writing the converted records fails before the backup and the commit, so neither file has
  // changed and no backup exists. The exit hook has removed the temporary file.
  EXPECT_EQ(dir_.read("KELPDAY.CFG"), file);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "short");
  EXPECT_FALSE(dir_.exists("KELPDAY.BAK"));
  EXPECT_FALSE(temp_left());
}

}  // namespace
}  // namespace kelpday
