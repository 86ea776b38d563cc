#include "platform/stop_signals.h"

namespace kelpday {
namespace {

volatile std::sig_atomic_t g_stop = 0;
// Per signal: whether one came already, and the action it had before.
volatile std::sig_atomic_t g_seen[NSIG] = {};
struct sigaction g_previous[NSIG];

extern "C" void on_stop_signal(int sig) {
  if (sig <= 0 || sig >= NSIG) return;
  if (g_seen[sig] != 0) {
    // The second one: the action it had before (the default ends the
    // program), once this handler returns and unblocks it.
    ::sigaction(sig, &g_previous[sig], nullptr);
    ::raise(sig);
    return;
  }
  g_seen[sig] = 1;
  if (g_stop == 0) g_stop = sig;
}

}  // namespace

StopSignals::StopSignals(std::initializer_list<int> signals) {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  for (const int sig : signals) sigaddset(&sa.sa_mask, sig);
  sa.sa_flags = SA_RESTART;
  for (const int sig : signals) {
    if (sig <= 0 || sig >= NSIG) continue;
    Saved saved{sig, {}};
    if (::sigaction(sig, nullptr, &saved.action) != 0) continue;
    if (saved.action.sa_handler == SIG_IGN && !(saved.action.sa_flags & SA_SIGINFO)) continue;
    g_previous[sig] = saved.action;
    if (::sigaction(sig, &sa, nullptr) == 0) saved_.push_back(saved);
  }
}

StopSignals::~StopSignals() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    ::sigaction(it->signal, &it->action, nullptr);
  }
}

int stop_requested() { return g_stop; }

void clear_stop_request() {
  g_stop = 0;
  for (volatile std::sig_atomic_t& seen : g_seen) seen = 0;
}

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
