#include "platform/stop_signals.h"

#include <unistd.h>

#include <gtest/gtest.h>

namespace kelpday {
namespace {

void (*handler_of(int sig))(int) {
  struct sigaction now {};
  ::sigaction(sig, nullptr, &now);
  return now.sa_handler;
}

class StopSignalsTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_stop_request(); }
  void TearDown() override { clear_stop_request(); }
};

TEST_F(StopSignalsTest, EachSignalIsRecordedAndItsActionPutBack) {
  const struct {
    int sig;
    const char* name;
  } cases[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
  for (const auto& c : cases) {
    clear_stop_request();
    const auto before = handler_of(c.sig);
    {
      StopSignals stop;
      EXPECT_NE(handler_of(c.sig), before) << c.name;
      EXPECT_EQ(stop_requested(), 0) << c.name;
      ::raise(c.sig);  // the process goes on
      EXPECT_EQ(stop_requested(), c.sig) << c.name;
    }
    EXPECT_EQ(handler_of(c.sig), before) << c.name;
    EXPECT_EQ(stop_requested(), c.sig) << c.name;  // still asked after the scope
    EXPECT_EQ(signal_name(c.sig), c.name);
    EXPECT_EQ(stop_status(c.sig), 128 + c.sig) << c.name;
  }
  EXPECT_EQ(signal_name(SIGUSR1), "signal " + std::to_string(SIGUSR1));
}

TEST_F(StopSignalsTest, TheFirstSignalIsTheOneKept) {
  StopSignals stop;
  ::raise(SIGHUP);
  ::raise(SIGTERM);
  EXPECT_EQ(stop_requested(), SIGHUP);
}

TEST_F(StopSignalsTest, AnIgnoredSignalStaysIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old {};
  ::sigaction(SIGHUP, &ignore, &old);
  {
    StopSignals stop;
    EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
    ::raise(SIGHUP);
    EXPECT_EQ(stop_requested(), 0);
  }
  EXPECT_EQ(handler_of(SIGHUP), SIG_IGN);
  ::sigaction(SIGHUP, &old, nullptr);
}

TEST_F(StopSignalsTest, ASecondSignalOfTheSameKindEndsTheProgram) {
  EXPECT_EXIT(
      {
        StopSignals stop;
        ::raise(SIGTERM);
        if (stop_requested() != SIGTERM) ::_exit(3);
        ::raise(SIGTERM);
        ::_exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

volatile std::sig_atomic_t g_previous_ran = 0;
extern "C" void previous_handler(int) { g_previous_ran = 1; }

TEST_F(StopSignalsTest, ASecondSignalGoesToTheHandlerBefore) {
  struct sigaction mine {};
  mine.sa_handler = previous_handler;
  sigemptyset(&mine.sa_mask);
  struct sigaction old {};
  ::sigaction(SIGHUP, &mine, &old);
  g_previous_ran = 0;
  {
    StopSignals stop;
    ::raise(SIGHUP);
    EXPECT_EQ(g_previous_ran, 0);
    ::raise(SIGHUP);
    EXPECT_EQ(g_previous_ran, 1);
    EXPECT_EQ(stop_requested(), SIGHUP);
  }
  ::sigaction(SIGHUP, &old, nullptr);
}

}  // namespace
}  // namespace kelpday
