#include "tools/convert/convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/config.h"
#include "common/error_testing.h"
#include "common/record.h"
#include "platform/scratch_dir.h"
#include "tools/convert/legacy_record.h"

namespace kelpday {
namespace {

using testing::ErrorExitTrap;

TEST(ConvertArgs, RecognisedBySecondCharacter) {
  const std::string long60 = "C:\\" + std::string(56, 'D') + "\\";  // 60 with the backslash
  struct Case {
    std::vector<const char*> args;
    bool ok;
    const char* data_path;
    std::uint16_t log_on;
  };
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
    if (c.ok) {
      EXPECT_EQ(a.data_path, c.data_path);
      EXPECT_EQ(a.log_on, c.log_on);
    }
  }
}

std::string legacy(std::uint16_t type, const char* name, const char* path) {
  LegacyScheduleRecord r;
  r.record_type = type;
  r.file_count = 3;
  r.next_index = 1;
  set_name_text(r.display_name, name);
  set_name_text(r.source_name, "SRC");
  std::copy_n(path, std::strlen(path), r.display_path.begin());
  r.on_day = 1;
  r.on_month = 6;
  r.off_day = 30;
  r.off_month = 6;
  const auto b = encode_legacy(r);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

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
  int run(std::vector<const char*> args) {
    args.insert(args.begin(), "KDYCVT");
    std::FILE* out = std::tmpfile();
    int status = -1;
    int code = ErrorExitTrap::exit_code_of(
        [&] { status = run_convert(static_cast<int>(args.size()), args.data(), out); });
    std::rewind(out);
    output_.clear();
    for (int c; (c = std::fgetc(out)) != EOF;) output_ += static_cast<char>(c);
    std::fclose(out);
    return code == -1000 ? status : code;
  }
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
    c.resize(kConfigSize);
    return decode_config(reinterpret_cast<const std::uint8_t*>(c.data()));
  }
  testing::ScratchDir dir_;
  ErrorExitTrap trap_;
  std::string output_;
};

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

TEST_F(ConvertRun, EmptyLegacyFileGivesEmptyDataFile) {
  dir_.write("KELPDAY.CFG", "");
  dir_.write("KELPDAY.DAT", "old contents");
  EXPECT_EQ(run({"-lN", "-s\\KELPDAY\\DISP"}), 0);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "");
  ConfigRecord c = written_config();
  EXPECT_EQ(path_text(c.display_path), "\\");
  EXPECT_EQ(path_text(c.data_path), "\\KELPDAY\\DISP\\");
  EXPECT_EQ(c.log_on, 0);
}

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
  dir_.mkdir("KELPDAY.DAT");
  EXPECT_EQ(run({"-sD:\\KDAT", "-lY"}), 2);
  EXPECT_EQ(dir_.read("KELPDAY.CFG"), legacy_file);
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KDYCVT: File I/O Error\r\n");
}

}  // namespace
}  // namespace kelpday
