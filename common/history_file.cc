#include "common/history_file.h"

#include <cerrno>
#include <ctime>

#include "common/history_blocks.h"
#include "common/history_lines.h"
#include "platform/replacement_file.h"

namespace kelpday {
namespace {

CivilDate days_before(const CivilDate& date, int days) {
  std::tm t{};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day - days;
  t.tm_hour = 12;
  ::timegm(&t);  // normalizes the fields
  return make_date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

// Whether bytes after the last line end can be the start of a writer's
// line: the bytes of a line (history_line.h), a CR only at their end.
bool cut_line_bytes(std::string_view tail) {
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const auto c = static_cast<unsigned char>(tail[i]);
    if ((c >= 0x20 && c < 0x7F) || c == '\t') continue;
    if (c == '\r' && i + 1 == tail.size()) continue;
    return false;
  }
  return true;
}

}  // namespace

bool open_history_file(File& file, const char* mode) {
  return file.open(kHistoryFileName, mode, File::Links::none);
}

std::optional<HistoryEnd> find_history_end(File& file, std::uint64_t size) {
  // A cut last line is no longer than a line: only that much is looked at.
  const auto window =
      static_cast<std::size_t>(std::min<std::uint64_t>(size, kHistoryLineMaxBytes + 1));
  std::string tail(window, '\0');
  if (!file.seek(size - window) || file.read(tail.data(), window) != window) return std::nullopt;
  const std::size_t lf = tail.rfind('\n');
  const std::size_t cut = lf == std::string::npos ? 0 : lf + 1;
  const std::string_view after = std::string_view(tail).substr(cut);
  const bool whole_file = window == size;  // the window starts at a line start
  if (after.size() <= kHistoryLineMaxBytes && (lf != std::string::npos || whole_file) &&
      cut_line_bytes(after)) {
    return HistoryEnd{size - after.size(), false};
  }
  return HistoryEnd{size, true};
}

bool history_prune_due(File& file, std::uint64_t whole, std::uint64_t adding,
                       const CivilDate& today) {
  if (whole + adding > kHistoryMaxBytes) return true;
  char first[10];
  if (whole < sizeof first || !file.seek(0) || file.read(first, sizeof first) != sizeof first) {
    return false;
  }
  const int key = history_line_date_key({first, sizeof first});
  return key >= 0 && key < history_date_key(days_before(today, kHistoryPruneDays));
}

std::optional<std::uint64_t> history_prune_start(File& file, std::uint64_t end,
                                                 const CivilDate& today) {
  HistoryBlocks in(file, end);
  // The first line start from which no more than kHistoryPrunedBytes are
  // left, then the first line there of the last kHistoryKeepDays days.
  std::uint64_t at = 0;
  if (end > kHistoryPrunedBytes) {
    const std::optional<std::uint64_t> start = in.next_line(end - kHistoryPrunedBytes - 1);
    if (!start) return std::nullopt;
    at = *start;
  }
  const int cutoff = history_date_key(days_before(today, kHistoryKeepDays));
  while (at < end) {
    std::string_view line = in.from(at, 10);
    if (line.empty()) return std::nullopt;
    line = line.substr(0, line.find('\n'));
    if (history_line_date_key(line) >= cutoff) break;
    const std::optional<std::uint64_t> next = in.next_line(at);
    if (!next) return std::nullopt;
    at = *next;
  }
  return at;
}

bool prune_history(File& file, std::uint64_t end, const CivilDate& today, std::string_view then,
                   IoFailure& failure) {
  const std::optional<std::uint64_t> start = history_prune_start(file, end, today);
  if (!start) {
    failure = history_read_failure(file);
    return false;
  }
  ReplacementFile pruned;
  if (!pruned.begin(kHistoryFileName)) {
    failure = pruned.failure();
    return false;
  }
  HistoryBlocks in(file, end);
  char last = '\n';
  for (std::uint64_t at = *start; at < end;) {
    const std::string_view bytes = in.from(at);
    if (bytes.empty()) {
      failure = history_read_failure(file);
      return false;
    }
    if (pruned.write(bytes.data(), bytes.size()) != bytes.size()) {
      failure = pruned.failure();
      return false;
    }
    last = bytes.back();
    at += bytes.size();
  }
  const bool line_end = last == '\n' || (pruned.write("\n", 1) == 1);
  if (!line_end || pruned.write(then.data(), then.size()) != then.size() || !pruned.commit()) {
    failure = pruned.failure();
    return false;
  }
  return true;
}

HistoryRead read_history(const std::optional<CivilDate>& since,
                         const std::optional<CivilDate>& until,
                         const std::function<void(const HistoryEntry&)>& sink) {
  HistoryLines lines(since, until);
  for (std::string_view line; lines.next(line);) {
    if (const std::optional<HistoryEntry> e = parse_history_line(line)) {
      sink(*e);
    } else {
      lines.pass_over();
    }
  }
  return lines.done();
}

}  // namespace kelpday
