// The signals that ask a writer to stop: SIGTERM (systemctl stop, a
// shutdown), SIGHUP (a terminal gone) and SIGINT (Ctrl-C).
//
// While a StopSignals lives, each of them only records that a stop was
// asked; the writer looks at stop_requested() where it can stop cleanly
// (between the steps of a run, before a rename), puts its files in order
// and ends with stop_status(). A second signal of the same kind gets the
// action it had before (the default ends the program at once, a screen's
// handler gives the terminal back first). A signal that was
// ignored when the StopSignals was made (nohup) stays ignored. Handlers
// are installed with SA_RESTART, so calls they interrupt are made again;
// a child program starts with the default actions (exec resets caught
// signals).
//
//   StopSignals stop_signals;
//   ...
//   if (const int sig = stop_requested()) return stop_status(sig);
#pragma once

#include <csignal>
#include <initializer_list>
#include <string>
#include <vector>

namespace kelpday {

class StopSignals {
 public:
  explicit StopSignals(std::initializer_list<int> signals = {SIGTERM, SIGHUP, SIGINT});
  // Puts back the actions it replaced; a stop already asked stays asked.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  struct Saved {
    int signal;
    struct sigaction action;
  };
  std::vector<Saved> saved_;
};

// The number of the first signal that asked to stop, or 0.
int stop_requested();
// Forgets a stop asked (for a program that goes on after one, and tests).
void clear_stop_request();
// "SIGTERM", "SIGHUP", "SIGINT"; "signal N" for another.
std::string signal_name(int sig);
// The exit status of a program stopped by `sig`: 128 + its number.
constexpr int stop_status(int sig) { return 128 + sig; }

}  // namespace kelpday
