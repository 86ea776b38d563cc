// Fuzz target: the history KELPDAY.HIS as its readers and its pruning see
// it. The input is three bytes of dates (since, until, today), then the
// file, in which 0xFF A B stands for the line before it A*256+B more times
// (0xFF 0 0 for a 0xFF byte), so that small inputs make files that cross
// the read blocks and that the search for `since` looks into.
//
// - The lines read (HistoryLines) are the file's whole lines that start
//   with a date and are no longer than a writer's, in order; the others and
//   a last line without its end are counted as passed over. From a `since`
//   they are the end of those lines that are in range; all of them when the
//   file is in date order.
// - The cursor (HistoryCursor) gives the same lines from either end, each
//   with where it starts and where the next one does.
// - Pruning keeps the file from the first line on or after the cut day, and
//   leaves whole lines that the readers take as a history with no cut tail.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/history_blocks.h"
#include "common/history_cursor.h"
#include "common/history_file.h"
#include "common/history_line.h"
#include "common/history_lines.h"
#include "platform/file.h"
#include "steps/calendar.h"

namespace {

using namespace kelpday;

// Four of the blocks that pruning, the cursor and the search for `since`
// read (HistoryBlocks); the reader's larger block is left to its unit
// tests, so that a run tries many files in its time.
constexpr std::size_t kMaxFile = 4 * HistoryBlocks::kBlock;

struct Line {
  std::uint64_t start = 0;
  std::uint64_t next = 0;
  std::string_view raw;  // without its LF, with a CR it has
  bool ended = false;    // by a LF
};

std::vector<Line> lines_of(std::string_view text) {
  std::vector<Line> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lf = text.find('\n', at);
    const bool ended = lf != std::string_view::npos;
    const std::size_t stop = ended ? lf : text.size();
    lines.push_back({at, ended ? lf + 1 : stop, text.substr(at, stop - at), ended});
    at = ended ? lf + 1 : stop;
  }
  return lines;
}

std::string_view without_cr(std::string_view raw) {
  return !raw.empty() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw;
}

bool too_long(const Line& l) { return l.raw.size() > kHistoryLineMaxBytes; }

// The file from the recipe of the input.
std::string expand(std::string_view recipe) {
  std::string text;
  for (std::size_t i = 0; i < recipe.size() && text.size() < kMaxFile; ++i) {
    const auto c = static_cast<unsigned char>(recipe[i]);
    if (c != 0xFF || i + 2 >= recipe.size()) {
      text += recipe[i];
      continue;
    }
    const std::size_t times = static_cast<unsigned char>(recipe[i + 1]) * 256u +
                              static_cast<unsigned char>(recipe[i + 2]);
    i += 2;
    if (times == 0) {
      text += '\xFF';
      continue;
    }
    const std::size_t lf = text.empty() ? std::string::npos : text.rfind('\n', text.size() - 2);
    std::string line = text.substr(lf == std::string::npos ? 0 : lf + 1);
    if (line.empty()) line = "x";
    for (std::size_t n = 0; n < times && text.size() < kMaxFile; ++n) text += line;
  }
  if (text.size() > kMaxFile) text.resize(kMaxFile);
  return text;
}

void write_history(const std::string& text) {
  const int fd = ::open(kHistoryFileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      ::close(fd) != 0) {
    std::abort();
  }
}

std::string read_back() {
  File file;
  if (!open_history_file(file, "rb")) std::abort();
  std::string text;
  char buf[65536];
  for (std::size_t n; (n = file.read(buf, sizeof buf)) > 0;) text.append(buf, n);
  if (file.error() != 0) std::abort();
  return text;
}

// Where the whole lines end: before a last line that a writer may have cut.
std::uint64_t whole_end(std::string_view text, const std::vector<Line>& lines) {
  if (lines.empty() || lines.back().ended) return text.size();
  const std::string_view tail = lines.back().raw;
  if (tail.size() > kHistoryLineMaxBytes) return text.size();
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const auto c = static_cast<unsigned char>(tail[i]);
    const bool ok = (c >= 0x20 && c < 0x7F) || c == '\t' || (c == '\r' && i + 1 == tail.size());
    if (!ok) return text.size();
  }
  return lines.back().start;
}

void check_lines(const std::vector<Line>& lines, const std::optional<CivilDate>& since,
                 const std::optional<CivilDate>& until) {
  std::vector<std::string_view> in_range;  // the lines a reader gives
  std::uint64_t passed = 0;
  bool in_order = true;
  int last_key = -1;
  const int from = since ? history_date_key(*since) : 0;
  const int to = until ? history_date_key(*until) : 99999999;
  for (const Line& l : lines) {
    const int key = history_line_date_key(l.raw);
    if (key >= 0) {
      in_order = in_order && key >= last_key;
      last_key = key;
    }
    if (!l.ended || too_long(l) || key < 0) {
      ++passed;
    } else if (key >= from && key <= to) {
      in_range.push_back(without_cr(l.raw));
    }
  }
  HistoryLines reader(since, until);
  std::vector<std::string> given;
  for (std::string_view line; reader.next(line);) given.emplace_back(line);
  const HistoryRead& read = reader.done();
  if (!read.present || !read.problem.empty()) std::abort();
  // Without a `since` the whole file is read; from one, the lines before
  // where the search starts are neither given nor counted.
  if (!since && (read.passed_over != passed || given.size() != in_range.size())) std::abort();
  if (given.size() > in_range.size() || (in_order && given.size() != in_range.size())) std::abort();
  const std::size_t skipped = in_range.size() - given.size();
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i] != in_range[skipped + i]) std::abort();
  }
}

void check_cursor(const std::vector<Line>& lines, std::uint64_t whole) {
  std::vector<const Line*> shown;
  for (const Line& l : lines) {
    if (l.start < whole) shown.push_back(&l);
  }
  const auto same = [&](const std::optional<HistoryLineAt>& got, const Line& l) {
    const std::string_view text = too_long(l) ? std::string_view() : without_cr(l.raw);
    return got && got->start == l.start && got->next == l.next && got->text == text;
  };
  HistoryCursor cursor;
  if (!cursor.open() || !cursor.present() || cursor.end() != whole) std::abort();
  std::size_t i = 0;
  for (auto l = cursor.line_from(0); l; l = cursor.line_from(l->next), ++i) {
    if (i >= shown.size() || !same(l, *shown[i])) std::abort();
  }
  if (i != shown.size()) std::abort();
  for (auto l = cursor.line_before(cursor.end()); l; l = cursor.line_before(l->start)) {
    if (i == 0 || !same(l, *shown[--i])) std::abort();
  }
  if (i != 0 || !cursor.problem().empty()) std::abort();
}

void check_prune(const std::string& text, const std::vector<Line>& lines, std::uint64_t whole,
                 const CivilDate& today) {
  const int cut = history_date_key(date_of_day_number(day_number(today) - kHistoryKeepDays));
  std::uint64_t keep = whole;
  for (const Line& l : lines) {
    if (l.start < whole && history_line_date_key(l.raw) >= cut) {
      keep = l.start;
      break;
    }
  }
  HistoryEntry e;
  e.time = HistoryTime{today, 3, 4, 5};
  e.program = "run";
  e.day = iso_date(today);
  const std::string then = format_history_line(e);
  std::string expected = text.substr(keep, whole - keep);
  if (!expected.empty() && expected.back() != '\n') expected += '\n';
  expected += then;

  File file;
  IoFailure failure;
  if (!open_history_file(file, "rb") || !prune_history(file, whole, today, then, failure)) {
    std::abort();
  }
  const std::string pruned = read_back();
  if (pruned != expected) std::abort();
  // Whole lines, the first one dated on or after the cut day.
  File again;
  if (!open_history_file(again, "rb")) std::abort();
  const std::optional<HistoryEnd> end = find_history_end(again, pruned.size());
  if (!end || end->whole != pruned.size() || end->foreign_tail) std::abort();
  if (history_line_date_key(pruned) < cut) std::abort();
}

std::string scratch;  // the directory of this process's KELPDAY.HIS

void remove_scratch() {
  ::unlink(kHistoryFileName);
  ::rmdir(scratch.c_str());
}

}  // namespace

// Every input is a KELPDAY.HIS in a directory of this process's own, made
// under $TMPDIR (or /tmp) and the current directory from here on: the
// fuzzer's directories and files are to be given as absolute paths.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/history-fuzz-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr || ::chdir(dir.c_str()) != 0) std::abort();
  scratch = dir;
  std::atexit(remove_scratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const long base = day_number(make_date(2026, 1, 1));
  const CivilDate since = date_of_day_number(base + data[0] * 3);
  const CivilDate until = date_of_day_number(base + data[0] * 3 + data[1] * 3);
  const CivilDate today = date_of_day_number(base + 365 + data[2] * 4);
  const std::string text =
      expand(std::string_view(reinterpret_cast<const char*>(data) + 3, size - 3));
  write_history(text);
  const std::vector<Line> lines = lines_of(text);
  const std::uint64_t whole = whole_end(text, lines);
  check_lines(lines, std::nullopt, std::nullopt);
  check_lines(lines, std::nullopt, until);
  check_lines(lines, since, until);
  check_cursor(lines, whole);
  check_prune(text, lines, whole, today);
  return 0;
}
