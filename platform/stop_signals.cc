#include "platform/stop_signals.h"

namespace kelpday {
namespace {

volatile std::sig_atomic_t g_stop = 0;

extern "C" void on_stop_signal(int sig) {
  if (g_stop == 0) g_stop = sig;
}

}  // namespace

StopSignals::StopSignals(std::initializer_list<int> signals) {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (const int sig : signals) sigaddset(&sa.sa_mask, sig);
  // The first signal is taken; the next one of its kind has the default action.
  sa.sa_flags = SA_RESTART | SA_RESETHAND;
  for (const int sig : signals) {
    Saved saved{sig, {}};
    if (::sigaction(sig, nullptr, &saved.action) != 0) continue;
    if (saved.action.sa_handler == SIG_IGN && !(saved.action.sa_flags & SA_SIGINFO)) continue;
    if (::sigaction(sig, &sa, nullptr) == 0) saved_.push_back(saved);
  }
}

StopSignals::~StopSignals() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    ::sigaction(it->signal, &it->action, nullptr);
  }
}

int stop_requested() { return g_stop; }

void clear_stop_request() { g_stop = 0; }

std::string signal_name(int sig) {
  switch (sig) {
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    case SIGQUIT:
      return "SIGQUIT";
  }
  return "signal " + std::to_string(sig);
}

}  // namespace kelpday
