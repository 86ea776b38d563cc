#include "cli/run_progress.h"

#include <unistd.h>

#include <chrono>
#include <string>

namespace kelpday {
namespace {

// From when the line is shown, and how often it is rewritten.
constexpr double kQuietSeconds = 2.0;
constexpr double kEverySeconds = 0.25;

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

RunProgress::RunProgress(StagedFileActions& inner, std::ostream& err, bool terminal,
                         std::size_t records, Now now)
    : inner_(inner),
      err_(err),
      terminal_(terminal),
      records_(records),
      now_(now ? std::move(now) : Now(steady_seconds)) {
  if (terminal_) start_ = now_();
}

void RunProgress::carry_out(Step& step) {
  inner_.carry_out(step);
  if (!inner_.wants_commit()) ++staged_;
  show();
}

StagedFileActions::Commit RunProgress::commit() {
  Commit c = inner_.commit();
  committed_ = staged_;
  // A negative time skips only the quarter-second wait; the two quiet seconds at the start still
  // hold.
  shown_at_ = -1;  // the count of committed files is shown at once
  show();
  return c;
}

void RunProgress::show() {
  if (!terminal_) return;
  const double t = now_();
  if (t - start_ < kQuietSeconds || (shown_at_ >= 0 && t - shown_at_ < kEverySeconds)) return;
  shown_at_ = t;
  std::string line = "kelpday: " + std::to_string(planned_) + " of " + std::to_string(records_) +
                     " records planned, " + std::to_string(committed_) + " files committed";
  const std::size_t width = line.size();
  // Blanks cover the end of a longer line before it: 58 characters after 60 get 2.
  if (width < width_) line.append(width_ - width, ' ');
  width_ = width;
  err_ << '\r' << line << std::flush;
}

void RunProgress::finish() {
  // Zero width means no line is showing, so nothing is written.
  if (width_ == 0) return;
  err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  width_ = 0;
}

}  // namespace kelpday
