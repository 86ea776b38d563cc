#include "manager/record_print.h"

#include <gtest/gtest.h>

#include "kit/window.h"
#include "manager/record_commands.h"
#include "manager/record_fixture.h"
#include "manager/record_summary.h"

namespace kelpday {
namespace {

using testing::make_record;

// A printer whose writes fail from one byte count to another.
class FlakyPort : public PrinterPort {
 public:
  FlakyPort(std::string& out, bool& feeds_after_popup, std::size_t fail_from, std::size_t fail_to)
      : out_(out),
        feeds_after_popup_(feeds_after_popup),
        fail_from_(fail_from),
        fail_to_(fail_to) {}
  bool write(std::string_view bytes) override {
    const bool fails = seen_ >= fail_from_ && seen_ < fail_to_;
    seen_ += bytes.size();
    // The closing feeds must come after the popup was dismissed.
    if (bytes == "\r\n\f") feeds_after_popup_ = !showing_popup();
    if (fails) return false;
    out_.append(bytes);
    return true;
  }
  bool finish() override { return true; }
  static bool showing_popup() {
    for (int r = 0; r < kit::kRows; ++r) {
      if (kit::kit_state().screen.text(r).find("Check your Printer.") != std::string::npos)
        return true;
    }
    return false;
  }

 private:
  std::string& out_;
  bool& feeds_after_popup_;
  std::size_t fail_from_, fail_to_;
  std::size_t seen_ = 0;
};

class PrintCommandTest : public testing::RecordScreenTest {
 protected:
  void SetUp() override {
    RecordScreenTest::SetUp();
    ScheduleRecord r = make_record(1, "WELCOME", "WELC");
    r.rotation_mode = 2;
    r.rotation_arg = 3;
    r.file_count = 2;
    records_ = {r, make_record(0, "deleted", "X"), make_record(4, "NEWS", "")};
    // Days 21 and 22 of December bring the file to five records, which leaves three unprinted when
    // the fault stops the run at the second.
    for (std::uint16_t i = 1; i <= 2; ++i) {
      ScheduleRecord d = make_record(3, "XMAS", "XMAS");
      d.last_run_or_month = 12;
      d.day = static_cast<std::uint16_t>(20 + i);
      records_.push_back(d);
    }
  }
  // The range excludes its end: printed(0, 2) is the first two records.
  std::string printed(std::size_t from, std::size_t to) const {
    std::string s;
    for (std::size_t i = from; i < to; ++i) s += printer_bytes(record_summary(records_[i]));
    return s;
  }
  std::vector<ScheduleRecord> records_;
};

TEST_F(PrintCommandTest, SummariesBackToBackThenFeeds) {
  write_data({records_[0], records_[1], records_[2]});
  testing::ScopedEnv printer(kPrinterVariable, dir_.at("out.prn"));
  keys_.then([&] {
    EXPECT_TRUE(shows("Printed 3 records to " + dir_.at("out.prn"))) << screen_text();
    EXPECT_TRUE(shows("[ Print ]"));
  });
  keys_.add(kit::kKeyEnter);
  print_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(dir_.read("out.prn"), printed(0, 3) + "\r\n\f");
  // Spelled out because printed() is built from record_summary and would follow a mistake in it.
  // Weekdays count from Sunday as 0, so 3 is Wednesday.
  EXPECT_EQ(dir_.read("out.prn")->substr(0, printed(0, 1).size()),
            "SF File: WELCOME KDY File: WELC\r\nBWonly: No.\r\nRotating File\r\n\r\n"
            "Contains 2 files\r\nActivates on Wednesday\r\n");
  EXPECT_EQ(printer_ok, 1);
  EXPECT_EQ(kit::kit_state().bells, 0);
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(PrintCommandTest, PrinterFailingInTheSecondOfFiveRecords) {
  write_data(records_);
  std::string out;
  bool feeds_after_popup = false;
  const std::size_t first = printed(0, 1).size();
  // The first line of the second record is lost; the rest of it still goes.
  const std::size_t lost = printer_bytes("SF File: deleted KDY File: X\n").size();
  keys_.then([&] {
    EXPECT_TRUE(FlakyPort::showing_popup());
    EXPECT_EQ(out, printed(0, 2).erase(first, lost));
  });
  keys_.add(kit::kKeyEnter);
  print_records(
      [&] { return std::make_unique<FlakyPort>(out, feeds_after_popup, first, first + 1); });
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(out, printed(0, 2).erase(first, lost) + "\r\n\f");
  EXPECT_TRUE(feeds_after_popup);
  EXPECT_EQ(printer_ok, 0);
}

TEST_F(PrintCommandTest, FullPrinterStopsAfterTheFirstRecord) {
  write_data(records_);
  testing::ScopedEnv printer(kPrinterVariable, "/dev/full");
  keys_.then([] {
    EXPECT_TRUE(shows("Check your Printer. /dev/full: No space left on device")) << screen_text();
  });
  // One key is enough: the closing feeds fail here as well, but a fault already reported among the
  // records brings up no second popup.
  keys_.add(kit::kKeyEsc);
  print_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(printer_ok, 0);
  // Every record was read up to the first: the loop stopped there.
  EXPECT_TRUE(testing::same_bytes(current_record, records_[0]));
}

TEST_F(PrintCommandTest, CommandThatFailsAtItsEnd) {
  write_data({records_[0]});
  testing::ScopedEnv printer(kPrinterVariable, "|cat > '" + dir_.at("cmd.prn") + "'; exit 1");
  keys_.then([] { EXPECT_TRUE(shows("Check your Printer. cat: exit status 1")) << screen_text(); });
  keys_.add(kit::kKeyEnter);
  print_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(dir_.read("cmd.prn"), printed(0, 1) + "\r\n\f");
}

// The default printer, lp, is often not installed: Print says so.
TEST_F(PrintCommandTest, PrinterCommandThatCannotBeStartedIsSaid) {
  write_data({records_[0], records_[1]});
  testing::ScopedEnv printer(kPrinterVariable, "|kelpday-no-such-lp -d office");
  keys_.then([] {
    EXPECT_TRUE(shows("Check your Printer. kelpday-no-such-lp: command not found"))
        << screen_text();
  });
  keys_.add(kit::kKeyEnter);
  print_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_EQ(kit::window_count(), 0);
}

TEST_F(PrintCommandTest, EmptyFileSaysSoAndPrintsNothing) {
  write_data({});
  testing::ScopedEnv printer(kPrinterVariable, dir_.at("out.prn"));
  keys_.then([] {
    EXPECT_NE(testing::RecordScreenTest::screen_text().find("No Records in Data File."),
              std::string::npos);
  });
  keys_.add(kit::kKeyEnter);
  print_command();
  EXPECT_TRUE(keys_.done());
  EXPECT_FALSE(dir_.exists("out.prn"));
}

}  // namespace
}  // namespace kelpday
