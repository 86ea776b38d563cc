#include "common/error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "common/error_testing.h"
#include "platform/file.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ErrorExitTrap;

class ErrorTest : public ::testing::Test {
 protected:
  void init(std::string_view name, std::int16_t highest, const std::vector<std::string>& table) {
    error_init(
        name, "KELPDAY.LOG",
        [this] {
          events_.push_back("cleanup");
          code_at_cleanup_ = error_state().exit_code;
        },
        [this](const std::string& line) {
          events_.push_back("display " + line + " log=" + dir_.read("KELPDAY.LOG").value_or("-"));
        },
        1, highest, table);
  }
  int exit_with(std::int16_t code) {
    return ErrorExitTrap::exit_code_of([code] { error_exit(code); });
  }
  testing::ScratchDir dir_;
  ErrorExitTrap trap_;
  std::vector<std::string> events_;
  int code_at_cleanup_ = -1000;
};

TEST_F(ErrorTest, LinesAndStatusOfEachProgram) {
  struct Case {
    const char* program;
    std::int16_t highest;
    const std::vector<std::string>* table;
    std::int16_t code;
    const char* line;  // nullptr: nothing logged
  };
  // Code 2 is an I/O error for KDYCVT but past the highest code of KDYPACK, so it becomes the
  // undefined message there, as 4 and -1 do for KELPDAY. Code 0 logs and shows nothing, yet cleans
  // up.
  const Case cases[] = {
      {"KELPDAY 2.20", 3, &kKelpdayMessages, 0, nullptr},
      {"KELPDAY 2.20", 3, &kKelpdayMessages, 1, "KELPDAY 2.20: Out of Memory"},
      {"KELPDAY 2.20", 3, &kKelpdayMessages, 2, "KELPDAY 2.20: File I/O Error"},
      {"KELPDAY 2.20", 3, &kKelpdayMessages, 3, "KELPDAY 2.20: Windowing Error"},
      {"KELPDAY 2.20", 3, &kKelpdayMessages, 4, "KELPDAY 2.20: Undefined Error."},
      {"KELPDAY 2.20", 3, &kKelpdayMessages, -1, "KELPDAY 2.20: Undefined Error."},
      {"KDYCVT", 3, &kKdycvtMessages, 2, "KDYCVT: File I/O Error"},
      {"KDYCVT", 3, &kKdycvtMessages, 3, "KDYCVT: Windowing Error"},
      {"KDYPACK", 1, &kKdypackMessages, 1, "KDYPACK: File I/O Error"},
      {"KDYPACK", 1, &kKdypackMessages, 2, "KDYPACK: Undefined Error."},
      {"KDYPACK", 1, &kKdypackMessages, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " code " + std::to_string(c.code));
    // Starting each case with an old line shows that the log is appended to, not rewritten.
    dir_.write("KELPDAY.LOG", "old\r\n");
    events_.clear();
    init(c.program, c.highest, *c.table);
    EXPECT_EQ(exit_with(c.code), c.code);
    EXPECT_EQ(code_at_cleanup_, c.code) << "the clean-up knows the code";
    if (c.line == nullptr) {
      EXPECT_EQ(dir_.read("KELPDAY.LOG"), "old\r\n");
      EXPECT_EQ(events_, std::vector<std::string>{"cleanup"});
    } else {
      std::string log = std::string("old\r\n") + c.line + "\r\n";
      EXPECT_EQ(dir_.read("KELPDAY.LOG"), log);
      // The log line is written before the display hook runs, the clean-up last.
      EXPECT_EQ(events_, (std::vector<std::string>{"display " + std::string(c.line) + " log=" + log,
                                                   "cleanup"}));
      EXPECT_EQ(error_line(c.code), c.line);
    }
  }
}

TEST_F(ErrorTest, BeforeInitOnlyEndsTheProcess) {
  // Being nonzero, the code does reach log_append, but the default switch of 0 stops the write and
  // both hooks are unset.
  EXPECT_EQ(exit_with(2), 2);
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  EXPECT_EQ(error_state().prefix, "");
  EXPECT_EQ(error_state().log_switch, 0);
  EXPECT_EQ(error_state().highest_code, 0);
  EXPECT_FALSE(error_state().cleanup_hook);
  EXPECT_FALSE(error_state().display_hook);
}

TEST_F(ErrorTest, MissingLogIsCreatedAndGrowsALineAtATime) {
  error_init("KDYPACK", "KELPDAY.LOG", nullptr, nullptr, 1, 1, kKdypackMessages);
  EXPECT_EQ(exit_with(1), 1);
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KDYPACK: File I/O Error\r\n");
  // The lower-case name must find the existing log, so the second line joins the first in one
  // file.
  error_init("KDYCVT", "kelpday.log", nullptr, nullptr, 1, 3, kKdycvtMessages);
  EXPECT_EQ(exit_with(2), 2);
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KDYPACK: File I/O Error\r\nKDYCVT: File I/O Error\r\n");
}

TEST_F(ErrorTest, UnwritableLogStillShowsCleansUpAndEnds) {
  dir_.mkdir("KELPDAY.LOG");  // a directory cannot be appended to
  init("KELPDAY 2.20", 3, kKelpdayMessages);
  EXPECT_EQ(exit_with(2), 2);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].rfind("display KELPDAY 2.20: File I/O Error", 0), 0u);
  EXPECT_EQ(events_[1], "cleanup");
}

TEST_F(ErrorTest, LogSwitchOffWritesNothingButStillShows) {
  init("KELPDAY 2.20", 3, kKelpdayMessages);
  error_set_log_switch(0);
  EXPECT_EQ(exit_with(2), 2);
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].rfind("display KELPDAY 2.20: File I/O Error", 0), 0u);
  EXPECT_EQ(events_[1], "cleanup");
}

TEST_F(ErrorTest, SecondInitReplacesTheFirst) {
  init("KELPDAY 2.20", 3, kKelpdayMessages);
  error_init("KDYPACK", "OTHER.LOG", nullptr, nullptr, 1, 1, kKdypackMessages);
  // The second table ends at code 1, so 2 is undefined here although the first table names it.
  EXPECT_EQ(exit_with(2), 2);
  EXPECT_TRUE(events_.empty());  // the first call's hooks are gone
  EXPECT_EQ(dir_.read("OTHER.LOG"), "KDYPACK: Undefined Error.\r\n");
  EXPECT_FALSE(dir_.exists("KELPDAY.LOG"));
}

TEST_F(ErrorTest, LongNamesAreHeldToTheirFields) {
  error_init(std::string(45, 'N'), "KELPDAY.LOG.EXTRA", nullptr, nullptr, 1, 3, kKelpdayMessages);
  EXPECT_EQ(error_state().prefix, std::string(37, 'N') + ": ");
  EXPECT_EQ(error_state().log_file, "KELPDAY.LOG");
}

TEST_F(ErrorTest, ThrowingHooksCannotStopTheExit) {
  error_init(
      "KELPDAY 2.20", "KELPDAY.LOG", [] { throw std::runtime_error("cleanup"); },
      [](const std::string&) { throw std::runtime_error("display"); }, 1, 3, kKelpdayMessages);
  EXPECT_EQ(exit_with(3), 3);
  EXPECT_EQ(dir_.read("KELPDAY.LOG"), "KELPDAY 2.20: Windowing Error\r\n");
}

// The failure that ends the process reaches the hooks as it was, though
// the log line after it fails too.
TEST_F(ErrorTest, LoggingKeepsTheFailureThatCausedIt) {
  File f;
  EXPECT_FALSE(f.open("KELPDAY.DAT", "rb"));
  dir_.mkdir("BAD.LOG");
  std::string cleaned_up_with;
  error_init(
      "KDYPACK", "BAD.LOG", [&cleaned_up_with] { cleaned_up_with = error_state().exit_reason; },
      nullptr, 1, 1, kKdypackMessages);
  EXPECT_EQ(ErrorExitTrap::exit_code_of([&f] { error_exit(1, f.failure()); }), 1);
  EXPECT_EQ(error_state().exit_reason, f.failure().message());
  EXPECT_EQ(cleaned_up_with.rfind("KELPDAY.DAT: ", 0), 0u) << cleaned_up_with;
  EXPECT_EQ(error_state().log_failure.rfind("BAD.LOG: ", 0), 0u) << error_state().log_failure;
}

TEST(ErrorExitProcess, EndsWithTheCodeAsStatus) {
  testing::ScratchDir dir;
  // Clears a terminate hook, if one is set, so that std::exit is reached in the child.
  error_reset();
  EXPECT_EXIT(
      {
        error_init("KDYPACK", "KELPDAY.LOG", nullptr, nullptr, 1, 1, kKdypackMessages);
        error_exit(1);
      },
      ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(dir.read("KELPDAY.LOG"), "KDYPACK: File I/O Error\r\n");
}

// A log that cannot be written (a directory in its place, as root-owned
// files are to the BBS user) is told each time, with the system's reason;
// the line still reaches the display hook and the program still ends.
TEST_F(ErrorTest, LogThatCannotBeWrittenIsTold) {
  init("KELPDAY 2.20", 3, kKelpdayMessages);
  std::vector<std::string> told;
  // Must follow init, because error_init clears this hook.
  error_state().log_failure_hook = [&told](const std::string& reason) { told.push_back(reason); };
  EXPECT_TRUE(log_write("first"));
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(error_state().log_failure, "");
  ::unlink(dir_.at("KELPDAY.LOG").c_str());
  dir_.mkdir("KELPDAY.LOG");
  EXPECT_FALSE(log_write("second"));
  EXPECT_EQ(exit_with(2), 2);
  // One from log_write and one from the line error_exit logs; "first" went in and told nothing.
  ASSERT_EQ(told.size(), 2u);
  for (const std::string& reason : told) EXPECT_EQ(reason, "KELPDAY.LOG: Is a directory");
  EXPECT_EQ(error_state().log_failure, "KELPDAY.LOG: Is a directory");
  EXPECT_EQ(events_.front(), "display KELPDAY 2.20: File I/O Error log=-");
  // Switched off, the log is not tried at all.
  told.clear();
  error_set_log_switch(0);
  // True here means that nothing failed, not that a line was written.
  EXPECT_TRUE(log_write("third"));
  EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace kelpday
