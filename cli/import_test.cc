#include "cli/import.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/export.h"
#include "cli/text_form_fixture.h"
#include "cli/exit_status.h"
#include "platform/schedule_lock.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using namespace std::chrono_literals;
using testing::Rec;

mode_t mode_of(const std::string& path) {
  struct stat st{};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class ImportTest : public ::testing::Test {
 protected:
  int import_text(const std::string& text, int wait_seconds = 0) {
    std::istringstream in(text);
    return import_from("-", in, wait_seconds);
  }
  int import_from(const std::string& file, std::istream& in, int wait_seconds = 0) {
    out_.str("");
    err_.str("");
    return import_schedule(file, wait_seconds, in, out_, err_);
  }
  std::string exported() {
    std::ostringstream out, err;
    EXPECT_EQ(export_schedule("", out, err), 0) << err.str();
    return out.str();
  }
  // Temporary files left in the directory.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename();
      if (name.starts_with(".kelpday-")) names.push_back(name);
    }
    return names;
  }
  testing::ScratchDir dir_;
  std::ostringstream out_, err_;
};

TEST_F(ImportTest, ExportThenImportGivesBackEveryByte) {
  testing::RecordGenerator records(1990);
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += records.next();
  dir_.write("KELPDAY.DAT", bytes);
  const std::string text = exported();
  dir_.write("KELPDAY.DAT", "something else");
  ASSERT_EQ(import_text(text), 0) << err_.str();
  EXPECT_TRUE(dir_.read("KELPDAY.DAT") == bytes);
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "something else");
  EXPECT_EQ(out_.str(),
            "Imported 5000 records into KELPDAY.DAT; the previous schedule is in KELPDAY.BAK.\n");
  // Random fields make many records that never fire: each is only warned of.
  std::istringstream told(err_.str());
  for (std::string line; std::getline(told, line);) {
    EXPECT_NE(line.find(": warning: the record never fires: "), std::string::npos) << line;
  }
}

TEST_F(ImportTest, AHandWrittenFileWithBlankLines) {
  dir_.write("xmas.jsonl",
             "\n"
             R"({"kind":"copy","display":"XMAS","source":"XMASNEW","month":12,"day":25})"
             "\r\n  \n"
             R"({"kind":"rotate","display":"WELCOME","source":"WELC","mode":"weekday","arg":3,"count":3})");
  std::istringstream unused;
  ASSERT_EQ(import_from("xmas.jsonl", unused), 0) << err_.str();
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), Rec({"XMAS", "XMASNEW", 3, 0, 0, 12, 25}).bytes() +
                                          Rec({"WELCOME", "WELC", 1, 2, 3, 0, 0, 0, 3}).bytes());
  // There was no schedule to keep.
  EXPECT_FALSE(dir_.exists("KELPDAY.BAK"));
  EXPECT_EQ(out_.str(), "Imported 2 records into KELPDAY.DAT.\n");
}

TEST_F(ImportTest, BadLinesAreAllToldAndNothingChanges) {
  const std::string old = Rec{"OLD", "OLD", 3, 0, 0, 1, 1}.bytes();
  dir_.write("KELPDAY.DAT", old);
  dir_.write("KELPDAY.BAK", "older");
  dir_.write("bad.jsonl",
             R"({"kind":"copy","display":"XMAS","source":"XMASNEW","month":12,"day":25})"
             "\n"
             R"({"kind":"copy","display":"XMAS.BBS","source":"X","month":12,"day":25})"
             "\n\n"
             "not json\n"
             R"({"kind":"move","display":"A","source":"B","day":99999})"
             "\n");
  std::istringstream unused;
  EXPECT_EQ(import_from("bad.jsonl", unused), 65);
  EXPECT_EQ(err_.str(),
            "bad.jsonl:2: \"display\": the name holds a dot (\"XMAS.BBS\")\n"
            "bad.jsonl:4: not JSON: parse error at column 2: syntax error while parsing value - "
            "invalid literal; last read: 'no'\n"
            "bad.jsonl:5: \"day\" must be a whole number from 0 to 65535\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), old);
  EXPECT_EQ(dir_.read("KELPDAY.BAK"), "older");
  EXPECT_FALSE(dir_.exists(kLockFileName));

  EXPECT_EQ(import_text("[]\n"), 65);
  EXPECT_EQ(err_.str(), "<stdin>:1: not a JSON object\n");
}

// Records that no date ever makes due are refused by the forms; an import
// keeps them, as the DOS programs did, and says so for each.
TEST_F(ImportTest, RecordsThatCanNeverFireAreKeptWithAWarning) {
  ASSERT_EQ(import_text(R"({"kind":"copy","display":"A","source":"A","month":13,"day":1})"
                        "\n"
                        R"({"kind":"move","display":"B","source":"B","month":2,"day":29})"
                        "\n"
                        R"({"kind":"delete","display":"C","month":2,"day":30})"
                        "\n"
                        R"({"kind":"rotate","display":"D","source":"D","mode":"weekday","arg":9,"count":2})"
                        "\n"),
            0)
      << err_.str();
  EXPECT_EQ(err_.str(),
            "<stdin>:1: warning: the record never fires: month 13 never comes (1 to 12)\n"
            "<stdin>:3: warning: the record never fires: day 30 of month 2 never comes (1 to 29)\n"
            "<stdin>:4: warning: the record never fires: weekday 9 never comes (0 Sunday to 6 "
            "Saturday)\n");
  ASSERT_EQ(dir_.read("KELPDAY.DAT")->size(), 4u * 34);
  EXPECT_EQ(out_.str(), "Imported 4 records into KELPDAY.DAT.\n");
}

TEST_F(ImportTest, KeepsTheModeOfTheScheduleForBothFiles) {
  dir_.write("KELPDAY.DAT", "old");
  ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0640), 0);
  ASSERT_EQ(import_text(R"({"kind":"deleted"})"), 0) << err_.str();
  EXPECT_EQ(mode_of(dir_.at("KELPDAY.DAT")), 0640u);
  EXPECT_EQ(mode_of(dir_.at("KELPDAY.BAK")), 0640u);
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), std::string(34, '\0'));
}

TEST_F(ImportTest, GivesUpWhenTheScheduleIsBusy) {
  dir_.write("KELPDAY.DAT", "old");
  ScheduleLock other;
  ASSERT_EQ(other.acquire(0ms), ScheduleLock::Status::held);
  EXPECT_EQ(import_text(R"({"kind":"deleted"})"), kExitBusy);
  EXPECT_NE(err_.str().find("the schedule is busy"), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("nothing was changed"), std::string::npos) << err_.str();
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "old");
  EXPECT_FALSE(dir_.exists("KELPDAY.BAK"));
  other.release();
  EXPECT_EQ(import_text(R"({"kind":"deleted"})"), 0) << err_.str();
}

TEST_F(ImportTest, FileErrorsChangeNothing) {
  std::istringstream unused;
  EXPECT_EQ(import_from("missing.jsonl", unused), 2);
  EXPECT_EQ(err_.str(), "kelpday: cannot read missing.jsonl: No such file or directory\n");

  // A schedule with the read-only attribute cannot be replaced.
  dir_.write("KELPDAY.DAT", "old");
  ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0444), 0);
  EXPECT_EQ(import_text(R"({"kind":"deleted"})"), 2);
  EXPECT_EQ(err_.str(),
            "kelpday: cannot write the schedule: KELPDAY.DAT: Permission denied; nothing was changed\n");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "old");
  EXPECT_FALSE(dir_.exists("KELPDAY.BAK"));

  // A backup that cannot be written stops the import before the schedule.
  ASSERT_EQ(::chmod(dir_.at("KELPDAY.DAT").c_str(), 0644), 0);
  dir_.mkdir("KELPDAY.BAK");
  EXPECT_EQ(import_text(R"({"kind":"deleted"})"), 2);
  EXPECT_EQ(err_.str(),
            "kelpday: cannot keep the schedule in KELPDAY.BAK: KELPDAY.BAK: Is a directory; nothing "
            "was changed\n");
  EXPECT_EQ(dir_.read("KELPDAY.DAT"), "old");
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace
}  // namespace kelpday
