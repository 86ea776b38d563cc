#include "run/caught_up_lines.h"

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "common/history_file.h"
#include "common/history_line.h"
#include "platform/dos_path.h"
#include "platform/file_operations.h"
#include "platform/host_path.h"
#include "run/run_history.h"

namespace kelpday {
namespace {

// Bytes of the history's end searched for its last catch-up line: the
// writers that may come between (an import, a pack) write a few lines.
constexpr std::uint64_t kTailBytes = 1 << 20;
// Bytes read from the file at once when it is copied or searched.
constexpr std::size_t kChunk = 1 << 20;
// Bytes read from the file's end for its last line: more than a line holds.
constexpr std::uint64_t kLastLineBytes = 1 << 16;
// The file's last line once the days stood and the history could not take
// their lines: not a line of the history, never copied into it.
constexpr const char* kStoodLine = "stood\r\n";

void warn_history(const HistoryWarning& warn, const std::string& problem) {
  if (warn) warn("cannot write the history: " + problem);
}

bool remove_file(std::string& problem) {
  const ResolvedPath path = resolve_dos_path(kCaughtUpLinesFileName);
  if (!path.ok) {
    problem = IoFailure{kCaughtUpLinesFileName, path.err, path.error}.message();
    return false;
  }
  if (::unlink(path.host.c_str()) != 0) {
    if (errno == ENOENT) return true;
    problem = IoFailure{kCaughtUpLinesFileName, errno, {}}.message();
    return false;
  }
  // Gone for good before the history takes more lines, which a file that
  // came back would then tell again.
  if (!sync_host_dir(host_parent_dir(path.host))) {
    problem = IoFailure{kCaughtUpLinesFileName, errno, {}}.message();
    return false;
  }
  return true;
}

// The end of the first line of `text` (whole lines, from `base`) equal to
// `line`, after its line end; nullopt when none is.
std::optional<std::size_t> end_of_line_in(std::string_view text, std::string_view line) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) break;
    std::string_view here = text.substr(at, nl - at);
    if (!here.empty() && here.back() == '\r') here.remove_suffix(1);
    if (here == line) return nl + 1;
    at = nl + 1;
  }
  return std::nullopt;
}

// The last whole line of the history's tail that a catch-up wrote: of the
// program "catch-up", or of `also` (that of today's run made with the days).
std::string last_caught_up_line(std::string_view tail, std::string_view also) {
  std::size_t end = tail.rfind('\n');
  while (end != std::string_view::npos && end > 0) {
    const std::size_t begin = tail.rfind('\n', end - 1);
    const std::size_t from = begin == std::string_view::npos ? 0 : begin + 1;
    std::string_view line = tail.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::optional<HistoryEntry> e = parse_history_line(line);
    // The first line of the tail may be cut: only one after a line end.
    if (e && (e->program == kCaughtUpProgram || (!also.empty() && e->program == also)) &&
        begin != std::string_view::npos) {
      return std::string(line);
    }
    if (begin == std::string_view::npos) break;
    end = begin;
  }
  return {};
}

// What the history ends with, for the search above; nullopt when it cannot
// be read (problem says why).
std::optional<std::string> history_tail(std::string& problem) {
  File f;
  if (!open_history_file(f, "rb")) {
    if (f.error() == ENOENT) return std::string();
    problem = f.failure().message();
    return std::nullopt;
  }
  const std::optional<std::uint64_t> size = f.size();
  if (!size) {
    problem = f.failure().message();
    return std::nullopt;
  }
  // One byte before the tail, so that its first line is known to be whole.
  const std::uint64_t from = *size > kTailBytes ? *size - kTailBytes - 1 : 0;
  std::string text(static_cast<std::size_t>(*size - from), '\0');
  if (!f.seek(from) || f.read(text.data(), text.size()) != text.size()) {
    problem = f.failure().message();
    return std::nullopt;
  }
  if (from == 0) text.insert(text.begin(), '\n');
  return text;
}

// Reads the spool from `offset` to `size` in chunks and hands on each run
// of whole lines with the offset it starts at, until `take` returns true;
// false when the file cannot be read (problem says why).
bool for_whole_lines(File& spool, std::uint64_t offset, std::uint64_t size,
                     const std::function<bool(std::string_view, std::uint64_t)>& take,
                     std::string& problem) {
  if (!spool.seek(offset)) {
    problem = spool.failure().message();
    return false;
  }
  // Each chunk is read straight after the part line carried over.
  std::string carry;
  std::uint64_t carry_at = offset;  // the spool's offset of carry's first byte
  for (std::uint64_t at = offset; at < size;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
    const std::size_t kept = carry.size();
    carry.resize(kept + want);
    const std::size_t got = spool.read(carry.data() + kept, want);
    if (got < want) {
      problem = spool.error() != 0 ? spool.failure().message()
                                   : std::string(kCaughtUpLinesFileName) + ": cut short";
      return false;
    }
    at += got;
    const std::size_t whole = carry.rfind('\n');
    if (whole == std::string::npos) continue;
    if (take(std::string_view(carry).substr(0, whole + 1), carry_at)) return true;
    carry.erase(0, whole + 1);
    carry_at += whole + 1;
  }
  return true;
}

// Copies the whole lines of `spool` from `offset` into the history, but
// for its "stood" lines.
bool copy_lines(File& spool, std::uint64_t offset, std::uint64_t size, HistoryWriter& history,
                std::string& problem) {
  const std::string_view stood = kStoodLine;
  return for_whole_lines(
      spool, offset, size,
      [&history, stood](std::string_view lines, std::uint64_t) {
        for (std::size_t at; (at = lines.find(stood)) != std::string_view::npos &&
                             (at == 0 || lines[at - 1] == '\n');) {
          history.add_lines(lines.substr(0, at));
          lines.remove_prefix(at + stood.size());
        }
        history.add_lines(lines);
        return false;
      },
      problem);
}

// The end of the spool's last "stood" line (0 when it has none): the days
// before it stood, whatever KELPDAY.RUN says.
bool stood_through(File& spool, std::uint64_t size, std::uint64_t& end, std::string& problem) {
  end = 0;
  const std::string_view stood = kStoodLine;
  return for_whole_lines(
      spool, 0, size,
      [&end, stood](std::string_view lines, std::uint64_t at) {
        for (std::size_t from = 0; (from = lines.find(stood, from)) != std::string_view::npos;
             from += stood.size()) {
          if (from == 0 || lines[from - 1] == '\n') end = at + from + stood.size();
        }
        return false;
      },
      problem);
}

// Where the copy of the spool takes up: after `line`; 0 when the spool does
// not hold it.
bool resume_offset(File& spool, std::uint64_t size, const std::string& line, std::uint64_t& offset,
                   std::string& problem) {
  offset = 0;
  if (line.empty()) return true;
  return for_whole_lines(
      spool, 0, size,
      [&](std::string_view lines, std::uint64_t at) {
        const std::optional<std::size_t> end = end_of_line_in(lines, line);
        if (end) offset = at + *end;
        return end.has_value();
      },
      problem);
}

// The program of the spool's last line before `size` (that of today's run
// when it was made with the days); empty when there is none.
bool last_program(File& spool, std::uint64_t size, std::string& program, std::string& problem) {
  program.clear();
  const std::uint64_t from = size > kLastLineBytes ? size - kLastLineBytes : 0;
  std::string text(static_cast<std::size_t>(size - from), '\0');
  if (!spool.seek(from) || spool.read(text.data(), text.size()) != text.size()) {
    problem = spool.failure().message();
    return false;
  }
  std::string_view lines = text;
  while (!lines.empty()) {
    std::size_t end = lines.size();
    if (lines.back() == '\n') --end;
    const std::size_t begin = lines.rfind('\n', end == 0 ? 0 : end - 1);
    std::string_view line = lines.substr(begin == std::string_view::npos ? 0 : begin + 1);
    lines = lines.substr(0, begin == std::string_view::npos ? 0 : begin + 1);
    if (line == kStoodLine) continue;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (const std::optional<HistoryEntry> e = parse_history_line(line)) program = e->program;
    break;
  }
  return true;
}

// Copies the lines of the spool up to `size` that the history does not hold
// yet into it.
bool copy_new_lines(File& spool, std::uint64_t size, HistoryWriter& history, std::string& problem) {
  const std::optional<std::string> tail = history_tail(problem);
  std::uint64_t offset = 0;
  std::string also;
  // Without the tail the lines cannot be told apart from those written.
  if (!tail || !last_program(spool, size, also, problem) ||
      !resume_offset(spool, size, last_caught_up_line(*tail, also), offset, problem)) {
    return false;
  }
  return copy_lines(spool, offset, size, history, problem);
}

}  // namespace

std::size_t caught_up_resume_at(std::string_view spool, std::string_view last_line) {
  if (last_line.empty()) return 0;
  return end_of_line_in(spool, last_line).value_or(0);
}

CaughtUpLines::CaughtUpLines(HistoryWarning warn, HistoryNow now)
    : warn_(std::move(warn)), now_(std::move(now)) {}

CaughtUpLines::~CaughtUpLines() {
  if (file_.is_open()) file_.close();
}

void CaughtUpLines::fail(const std::string& message) {
  failed_ = true;
  if (!warned_) {
    warned_ = true;
    warn_history(warn_, message);
  }
}

void CaughtUpLines::add_day(const RunPlan& plan, const RunOutcome& outcome,
                            const std::string& program) {
  const std::string time = format_history_time(now_());
  day_.clear();
  const auto add = [this, &time, &program](const HistoryEntry& e) {
    append_history_line(day_, e, program, time);
  };
  RunTotals totals;
  add_run_changes(add, plan, outcome, totals);
  add(run_totals_entry(plan.date, totals));
  if (!failed_ && !file_.is_open()) {
    // Begun again: a file left by a catch-up that did not stand is gone.
    if (file_.open(kCaughtUpLinesFileName, "wb+", File::Links::none)) {
      size_ = 0;
    } else {
      fail(file_.failure().message());
    }
  }
  if (!failed_) {
    if (file_.seek(size_) && file_.write(day_.data(), day_.size()) == day_.size()) {
      size_ += day_.size();
      return;
    }
    fail(file_.failure().message());
  }
  in_memory_ += day_;
}

void CaughtUpLines::discard() {
  in_memory_.clear();
  // What stood already stays.
  size_ = held_back_ ? stood_size_ : 0;
  if (file_.is_open() && !failed_ && !file_.truncate(size_)) fail(file_.failure().message());
}

void CaughtUpLines::make_durable() {
  if (!file_.is_open() || failed_) return;
  if (!file_.sync()) return fail(file_.failure().message());
  if (!sync_host_dir(host_parent_dir(file_.host_path()))) {
    fail(IoFailure{kCaughtUpLinesFileName, errno, {}}.message());
  }
}

void CaughtUpLines::to_history() {
  bool copied = true;
  bool history_failed = false;
  std::string problem;
  {
    HistoryWriter history(kCaughtUpProgram, warn_, now_);
    if (file_.is_open() && size_ > 0) {
      // After a copy that failed, some of the lines may be in the history.
      copied = held_back_ ? copy_new_lines(file_, size_, history, problem)
                          : copy_lines(file_, 0, size_, history, problem);
    }
    if (!copied) warn_history(warn_, problem);
    history.add_lines(in_memory_);
    history.flush();
    history_failed = history.failed();
  }
  in_memory_.clear();
  if (copied && !history_failed) {
    if (file_.is_open()) file_.close();
    held_back_ = false;
    if (!remove_file(problem)) warn_history(warn_, problem);
    return;
  }
  // The file stays for the next writer, which cannot tell from KELPDAY.RUN
  // any more that the days stood: the file says so itself, and the days
  // still to come go on after that line.
  if (file_.is_open() && !failed_) {
    const std::string_view stood = kStoodLine;
    if (!file_.seek(size_) || file_.write(stood.data(), stood.size()) != stood.size() ||
        !file_.sync()) {
      warn_history(warn_, file_.failure().message());
      file_.close();
      return;
    }
    size_ += stood.size();
    stood_size_ = size_;
    held_back_ = true;
    return;
  }
  if (file_.is_open()) file_.close();
}

void finish_caught_up_lines(bool stands, const HistoryWarning& warn) {
  File spool;
  if (!spool.open(kCaughtUpLinesFileName, "rb", File::Links::none)) {
    if (spool.error() != ENOENT) warn_history(warn, spool.failure().message());
    return;
  }
  std::string problem;
  const std::optional<std::uint64_t> size = spool.size();
  if (!size) {
    warn_history(warn, spool.failure().message());
    return;
  }
  // The days before its last "stood" line stood; those after it, when the
  // mark says so.
  std::uint64_t bytes = 0;
  if (!stood_through(spool, *size, bytes, problem)) {
    warn_history(warn, problem);
    return;
  }
  if (stands) bytes = *size;
  if (bytes > 0) {
    HistoryWriter history(kCaughtUpProgram, warn);
    if (!copy_new_lines(spool, bytes, history, problem)) {
      // The file waits for a writer that can read it.
      warn_history(warn, problem);
      return;
    }
    history.flush();
    if (history.failed()) return;
  }
  spool.close();
  if (!remove_file(problem)) warn_history(warn, problem);
}

}  // namespace kelpday
