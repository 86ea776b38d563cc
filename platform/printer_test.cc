#include "platform/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ScopedEnv;
using testing::ScratchDir;

TEST(PrinterBytesTest, LineFeedsGoOutAsCarriageReturnLineFeed) {
  struct Case {
    const char* text;
    const char* bytes;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"a\n", "a\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"x\ny\n\f", "x\r\ny\r\n\f"},
      {"\r", "\r"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printer_bytes(c.text), c.bytes) << "text: " << c.text;
  }
}

TEST(PrinterTargetTest, VariableOrLp) {
  {
    ScopedEnv env(kPrinterVariable, std::nullopt);
    EXPECT_EQ(printer_target(), "|lp");
  }
  {
    ScopedEnv env(kPrinterVariable, "");
    EXPECT_EQ(printer_target(), "|lp");
  }
  {
    ScopedEnv env(kPrinterVariable, "|lp -d office");
    EXPECT_EQ(printer_target(), "|lp -d office");
  }
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { printer_ok = 1; }
  // Prints two texts and a form feed to the target; printer_ok tells.
  void print_job(const std::string& target, int wait_ms = 10000) {
    Printer p(open_printer_port(target, wait_ms));
    p.print("one\n");
    p.print("two\n\f");
    p.finish();
  }
  ScratchDir dir_;
};

TEST_F(PrinterTest, FileIsAppendedByteForByte) {
  dir_.write("out.prn", "old\n");
  print_job(dir_.at("out.prn"));
  EXPECT_EQ(printer_ok, 1);
  EXPECT_EQ(dir_.read("out.prn"), "old\none\r\ntwo\r\n\f");
}

TEST_F(PrinterTest, CommandGetsTheBytesOnItsInput) {
  print_job("|cat > '" + dir_.at("piped.prn") + "'; echo noise; echo noise >&2");
  EXPECT_EQ(printer_ok, 1);
  // finish waited for the command, so its output is complete.
  EXPECT_EQ(dir_.read("piped.prn"), "one\r\ntwo\r\n\f");
}

TEST_F(PrinterTest, FaultsClearPrinterOkAndSayWhy) {
  const struct {
    std::string target;
    std::string why;
  } cases[] = {
      {"/dev/full", "/dev/full: No space left on device"},  // every write fails
      {dir_.at("no-such-dir/out.prn"),
       dir_.at("no-such-dir/out.prn") + ": No such file or directory"},
      {"|cat > /dev/null; exit 3", "cat: exit status 3"},  // ends with a failure
      {"|kelpday-no-such-command-anywhere -d x",
       "kelpday-no-such-command-anywhere: command not found"},
      {"| " + dir_.at("plain") + " x", dir_.at("plain") + ": cannot be run (not executable)"},
      {"|kill -9 $$", "kill: ended by signal 9"},
  };
  dir_.write("plain", "not a program");
  for (const auto& c : cases) {
    printer_ok = 1;
    Printer p(open_printer_port(c.target));
    p.print("one\n");
    p.finish();
    EXPECT_EQ(printer_ok, 0) << "target: " << c.target;
    EXPECT_EQ(p.failure(), c.why) << "target: " << c.target;
  }
  // A job that went well has nothing to say.
  Printer p(open_printer_port(dir_.at("out.prn")));
  p.print("one\n");
  p.finish();
  EXPECT_EQ(p.failure(), "");
}

TEST_F(PrinterTest, ReaderGoneIsAFaultNotASignal) {
  // More than a pipe holds: the writes meet the closed pipe, and the
  // command's end says why, whether it came before the writes or after.
  const struct {
    const char* target;
    const char* why;
  } cases[] = {
      {"|exec true", "exec: ended before it read all the output"},
      {"|kelpday-no-such-command-anywhere", "kelpday-no-such-command-anywhere: command not found"},
  };
  for (const auto& c : cases) {
    printer_ok = 1;
    Printer p(open_printer_port(c.target));
    p.print(std::string(1 << 20, 'x'));
    EXPECT_EQ(printer_ok, 0) << c.target;
    EXPECT_EQ(p.failure(), c.why) << c.target;
    p.finish();
    EXPECT_EQ(printer_ok, 0);
    EXPECT_EQ(p.failure(), c.why) << c.target;
  }
}

TEST_F(PrinterTest, FifoWithoutReaderFailsAtOnce) {
  ASSERT_EQ(::mkfifo(dir_.at("fifo").c_str(), 0600), 0);
  print_job(dir_.at("fifo"));
  EXPECT_EQ(printer_ok, 0);
}

TEST_F(PrinterTest, CommandStillRunningAfterTheWaitIsNoFault) {
  ASSERT_EQ(::mkfifo(dir_.at("hold").c_str(), 0600), 0);
  // The command waits for the test to open the FIFO after finish returned.
  print_job("|cat > /dev/null; read x < '" + dir_.at("hold") + "'", 0);
  EXPECT_EQ(printer_ok, 1);
  int fd = ::open(dir_.at("hold").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);

  // Once it has ended, the next print reaps it: no zombie is left behind.
  auto ended_child = [] {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
  };
  for (int i = 0; i < 500 && !ended_child(); ++i) ::usleep(10'000);
  ASSERT_TRUE(ended_child());
  print_job("|cat > /dev/null");
  EXPECT_EQ(printer_ok, 1);
  EXPECT_FALSE(ended_child());
}

}  // namespace
}  // namespace kelpday
