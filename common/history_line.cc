#include "common/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/replacement_file.h"

namespace kelpday {
namespace {

// Entries wait in memory up to this many bytes before they are written.
constexpr std::size_t kPendingBytes = 1 << 20;
// The history is read and searched backwards in blocks of this size.
constexpr std::size_t kBlock = 1 << 16;
// "YYYY-MM-DD HH:MM:SS"
constexpr std::size_t kTimeChars = 19;

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

std::optional<int> digits(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<std::uint64_t> number(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The text a stored field stands for; nullopt when it is not one that
// history_field makes.
std::optional<std::string> unescaped(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text += field[i];
    } else if (i + 1 < field.size() && field[i + 1] == '\\') {
      text += '\\';
      ++i;
    } else if (i + 3 < field.size() && field[i + 1] == 'x' && hex_digit(field[i + 2]) >= 0 &&
               hex_digit(field[i + 3]) >= 0) {
      text += static_cast<char>(hex_digit(field[i + 2]) * 16 + hex_digit(field[i + 3]));
      i += 3;
    } else {
      return std::nullopt;
    }
  }
  return text;
}

std::optional<HistoryTime> parse_time(std::string_view t) {
  if (t.size() != kTimeChars || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' ||
      t[16] != ':') {
    return std::nullopt;
  }
  const auto y = digits(t.substr(0, 4)), mo = digits(t.substr(5, 2)), d = digits(t.substr(8, 2));
  const auto h = digits(t.substr(11, 2)), mi = digits(t.substr(14, 2)), s = digits(t.substr(17, 2));
  if (!y || !mo || !d || !h || !mi || !s || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 ||
      *mi > 59 || *s > 60) {
    return std::nullopt;
  }
  HistoryTime time;
  time.date = make_date(*y, *mo, *d);
  time.hour = *h;
  time.minute = *mi;
  time.second = *s;
  return time;
}

// YYYYMMDD of a date, for comparisons.
int date_key(const CivilDate& d) { return d.year * 10000 + d.month * 100 + d.day; }

// The date key of a line's time, without parsing the rest; -1 when it has
// no time.
int line_date_key(std::string_view line) {
  if (line.size() < 10 || line[4] != '-' || line[7] != '-') return -1;
  const auto y = digits(line.substr(0, 4)), m = digits(line.substr(5, 2)),
             d = digits(line.substr(8, 2));
  if (!y || !m || !d) return -1;
  return *y * 10000 + *m * 100 + *d;
}

CivilDate days_before(const CivilDate& date, int days) {
  std::tm t{};
  t.tm_year = date.year - 1900;
  t.tm_mon = date.month - 1;
  t.tm_mday = date.day - days;
  t.tm_hour = 12;
  ::timegm(&t);  // normalizes the fields
  return make_date(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::string errno_reason(int err) { return IoFailure{kHistoryFileName, err, {}}.message(); }

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool read_all(int fd, std::string& text) {
  char block[kBlock];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    text.append(block, static_cast<std::size_t>(n));
  }
}

// The length of the file up to its last line end: a crash can leave a last
// line without one. -1 on a read error.
off_t whole_lines_length(int fd, off_t size) {
  char block[kBlock];
  off_t end = size;
  while (end > 0) {
    const off_t start = end > static_cast<off_t>(kBlock) ? end - static_cast<off_t>(kBlock) : 0;
    const ssize_t n = ::pread(fd, block, static_cast<std::size_t>(end - start), start);
    if (n != end - start) return -1;
    for (ssize_t i = n; i > 0; --i) {
      if (block[i - 1] == '\n') return start + i;
    }
    end = start;
  }
  return 0;
}

// The lines of the text to keep: those of the last kHistoryKeepDays days,
// then the newest of them that fit in kHistoryPrunedBytes.
std::string_view kept_lines(std::string_view text, const CivilDate& today) {
  const int cutoff = date_key(days_before(today, kHistoryKeepDays));
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (line_date_key(text.substr(at, next - at)) >= cutoff) break;
    at = next;
  }
  while (text.size() - at > kHistoryPrunedBytes) {
    const std::size_t end = text.find('\n', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  return text.substr(at);
}

}  // namespace

HistoryTime history_now() {
  // The local time of the last second asked for, kept: a writer asks for
  // every line, and the conversion takes the time zone's lock.
  static thread_local std::time_t last = -1;
  static thread_local HistoryTime last_time;
  const std::time_t now = std::time(nullptr);
  if (now == last) return last_time;
  std::tm local{};
  localtime_r(&now, &local);
  HistoryTime t;
  t.date = make_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  last = now;
  last_time = t;
  return t;
}

std::string format_history_time(const HistoryTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.date.year % 10000,
                t.date.month % 100, t.date.day % 100, t.hour % 100, t.minute % 100,
                t.second % 100);
  return text;
}

namespace {

// Appends text as a field stores it: printable runs as they are, a
// backslash doubled, any other byte as \xHH.
void append_field(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t run = 0;  // start of the printable run not yet appended
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') continue;
    out.append(text.substr(run, i - run));
    if (c == '\\') {
      out += "\\\\";
    } else {
      const char escape[] = {'\\', 'x', kHex[c >> 4], kHex[c & 0x0F]};
      out.append(escape, sizeof escape);
    }
    run = i + 1;
  }
  out.append(text.substr(run));
}

void append_number(std::string& out, std::uint64_t n) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// The line of an entry, with its CR LF, appended to out; the program and
// the time given apart from the entry (a writer's own).
void append_history_line(std::string& out, const HistoryEntry& e, std::string_view program,
                         std::string_view time) {
  out.append(time);
  const auto field = [&out](std::string_view text) {
    out += '\t';
    append_field(out, text);
  };
  const auto number = [&out](std::uint64_t n) {
    out += '\t';
    append_number(out, n);
  };
  field(program);
  field(e.day);
  if (e.type == HistoryType::change) {
    out += "\tchange";
    if (e.record) {
      number(*e.record);
    } else {
      out += '\t';
    }
    field(e.name);
    field(e.action);
    field(e.from);
    field(e.to);
  } else {
    out += "\ttotal";
    number(e.records);
    number(e.changed);
    number(e.failed);
  }
  field(e.result);
  field(e.reason);
  out += "\r\n";
}

}  // namespace

std::string history_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_field(out, text);
  return out;
}

std::string format_history_line(const HistoryEntry& e) {
  std::string line;
  append_history_line(line, e, e.program, format_history_time(e.time));
  return line;
}

std::optional<HistoryEntry> parse_history_line(std::string_view line) {
  const std::vector<std::string_view> f = split_tabs(line);
  if (f.size() < 4) return std::nullopt;
  std::vector<std::string> text;
  for (const std::string_view field : f) {
    std::optional<std::string> t = unescaped(field);
    if (!t) return std::nullopt;
    text.push_back(std::move(*t));
  }
  HistoryEntry e;
  const std::optional<HistoryTime> time = parse_time(f[0]);
  if (!time || f[1].empty()) return std::nullopt;
  e.time = *time;
  e.program = text[1];
  e.day = text[2];
  if (f[3] == "change" && f.size() == 11) {
    e.type = HistoryType::change;
    if (!f[4].empty()) {
      e.record = number(f[4]);
      if (!e.record) return std::nullopt;
    }
    e.name = text[5];
    e.action = text[6];
    e.from = text[7];
    e.to = text[8];
  } else if (f[3] == "total" && f.size() == 9) {
    e.type = HistoryType::total;
    const auto records = number(f[4]), changed = number(f[5]), failed = number(f[6]);
    if (!records || !changed || !failed) return std::nullopt;
    e.records = *records;
    e.changed = *changed;
    e.failed = *failed;
  } else {
    return std::nullopt;
  }
  e.result = text[text.size() - 2];
  e.reason = text[text.size() - 1];
  if (e.result != "ok" && e.result != "unchanged" && e.result != "failed") return std::nullopt;
  return e;
}

HistoryWriter::HistoryWriter(std::string program, HistoryWarning warn, HistoryNow now)
    : program_(std::move(program)), warn_(std::move(warn)), now_(std::move(now)) {}

HistoryWriter::~HistoryWriter() { flush(); }

void HistoryWriter::add(const HistoryEntry& entry) {
  if (failed_) return;
  const HistoryTime t = now_();
  // A catch-up adds thousands of lines in the same second: its text is made
  // once.
  if (time_text_.empty() || t.second != time_.second || t.minute != time_.minute ||
      t.hour != time_.hour || t.date.day != time_.date.day || t.date.month != time_.date.month ||
      t.date.year != time_.date.year) {
    time_ = t;
    time_text_ = format_history_time(time_);
  }
  append_history_line(pending_, entry, program_, time_text_);
  if (!held_ && pending_.size() >= kPendingBytes) flush();
}

void HistoryWriter::flush() {
  if (held_ || failed_ || pending_.empty()) return;
  // Opened for each flush, so that no history is left open across a lock.
  if (!open()) return;
  const bool written = write_all(fd_, pending_);
  const int write_error = errno;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!written) return fail(errno_reason(write_error));
  if (!closed) return fail(errno_reason(errno));
  pending_.clear();
}

void HistoryWriter::fail(const std::string& reason) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  failed_ = true;
  pending_.clear();
  if (warn_) warn_("cannot write the history: " + reason);
}

// Opens the history for appending, cuts off a cut last line and prunes it
// when it is due.
bool HistoryWriter::open() {
  const ResolvedPath path = resolve_dos_path(kHistoryFileName);
  if (!path.ok) {
    fail(path.error.empty() ? errno_reason(path.err) : kHistoryFileName + std::string(": ") + path.error);
    return false;
  }
  const int fd = ::open(path.host.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    fail(errno_reason(errno));
    return false;
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    const int err = errno;
    ::close(fd);
    fail(!stated ? errno_reason(err)
                 : kHistoryFileName + std::string(": ") + not_regular_reason(st.st_mode));
    return false;
  }
  fd_ = fd;
  const off_t whole = whole_lines_length(fd_, st.st_size);
  if (whole < 0 || (whole < st.st_size && ::ftruncate(fd_, whole) != 0)) {
    fail(errno_reason(errno));
    return false;
  }
  char first[10];
  const CivilDate today = now_().date;
  const bool old = ::pread(fd_, first, sizeof first, 0) == sizeof first &&
                   line_date_key({first, sizeof first}) >= 0 &&
                   line_date_key({first, sizeof first}) <
                       date_key(days_before(today, kHistoryPruneDays));
  if (!old && static_cast<std::uint64_t>(whole) <= kHistoryMaxBytes) return true;

  // The pruned history replaces the file; the writer goes on appending to
  // the new one.
  std::string text;
  if (::lseek(fd_, 0, SEEK_SET) != 0 || !read_all(fd_, text)) {
    fail(errno_reason(errno));
    return false;
  }
  const std::string_view kept = kept_lines(text, today);
  ReplacementFile pruned;
  if (!pruned.begin(kHistoryFileName) || pruned.write(kept.data(), kept.size()) != kept.size() ||
      !pruned.commit()) {
    fail(pruned.failure().message());
    return false;
  }
  ::close(fd_);
  fd_ = ::open(path.host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0) {
    fail(errno_reason(errno));
    return false;
  }
  return true;
}

void add_file_history(HistoryWriter& history, std::string_view action, std::string_view from,
                      std::string_view to, std::uint64_t records, std::uint64_t changed,
                      std::uint64_t failed, const std::string& failure) {
  HistoryEntry change;
  change.action = action;
  change.from = from;
  change.to = to;
  if (!failure.empty()) {
    change.result = "failed";
    change.reason = failure;
  }
  HistoryEntry total;
  total.type = HistoryType::total;
  total.records = records;
  total.changed = failure.empty() ? changed : 0;
  total.failed = failure.empty() ? failed : std::max<std::uint64_t>(failed, 1);
  total.result = failure.empty() && failed == 0 ? "ok" : "failed";
  history.add(std::move(change));
  history.add(std::move(total));
  history.flush();
}

HistoryRead read_history(const std::optional<CivilDate>& since,
                         const std::optional<CivilDate>& until,
                         const std::function<void(const HistoryEntry&)>& sink) {
  HistoryRead read;
  const ResolvedPath path = resolve_dos_path(kHistoryFileName);
  if (!path.ok) {
    read.problem = path.error.empty() ? errno_reason(path.err)
                                      : kHistoryFileName + std::string(": ") + path.error;
    return read;
  }
  if (!path.exists) return read;
  read.present = true;
  const int fd = ::open(path.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    read.problem = errno_reason(errno);
    return read;
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    read.problem = !stated ? errno_reason(errno)
                           : kHistoryFileName + std::string(": ") + not_regular_reason(st.st_mode);
    ::close(fd);
    return read;
  }
  const int from = since ? date_key(*since) : 0;
  const int to = until ? date_key(*until) : 99999999;
  std::string carry;
  std::vector<char> block(kBlock * 16);
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      read.problem = errno_reason(errno);
      break;
    }
    if (n == 0) break;
    std::string_view text(block.data(), static_cast<std::size_t>(n));
    for (;;) {
      const std::size_t end = text.find('\n');
      if (end == std::string_view::npos) {
        carry.append(text);
        break;
      }
      std::string_view line = text.substr(0, end);
      if (!carry.empty()) {
        carry.append(line);
        line = carry;
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      const int key = line_date_key(line);
      if (key < 0) {
        ++read.passed_over;
      } else if (key >= from && key <= to) {
        if (const std::optional<HistoryEntry> e = parse_history_line(line)) {
          sink(*e);
        } else {
          ++read.passed_over;
        }
      }
      carry.clear();
      text.remove_prefix(end + 1);
    }
  }
  if (!carry.empty()) ++read.passed_over;  // a last line cut short
  ::close(fd);
  return read;
}

}  // namespace kelpday
