#include "common/history_line.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/decimal_text.h"
#include "platform/hex_digits.h"

namespace kelpday {
namespace {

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
    } else if (i + 3 < field.size() && field[i + 1] == 'x' && hex_value(field[i + 2]) >= 0 &&
               hex_value(field[i + 3]) >= 0) {
      text += static_cast<char>(hex_value(field[i + 2]) * 16 + hex_value(field[i + 3]));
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

// A byte a field stores as it is: printable, not the backslash.
bool stored_as_is(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '\\'; }

// Appends text as a field stores it: printable runs as they are, a
// backslash doubled, any other byte as \xHH; no more than
// kHistoryFieldMaxBytes of it, cut before the stored form of a byte that
// would pass that.
void append_field(std::string& out, std::string_view text) {
  // Most fields are printable and short: the run of bytes stored as they
  // are goes in with one append, and the rest byte by byte.
  std::size_t i = 0;
  const std::size_t plain_end = std::min(text.size(), kHistoryFieldMaxBytes);
  while (i < plain_end && stored_as_is(static_cast<unsigned char>(text[i]))) ++i;
  if (i == text.size()) {
    out.append(text);
    return;
  }
  std::size_t room = kHistoryFieldMaxBytes - i;
  std::size_t run = 0;  // start of the printable run not yet appended
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t stored = stored_as_is(c) ? 1 : c == '\\' ? 2 : 4;
    if (stored > room) break;
    room -= stored;
    if (stored == 1) continue;
    out.append(text.substr(run, i - run));
    if (c == '\\') {
      out += "\\\\";
    } else {
      const char escape[] = {'\\', 'x', hex_digit(c >> 4, HexCase::upper),
                             hex_digit(c & 0x0Fu, HexCase::upper)};
      out.append(escape, sizeof escape);
    }
    run = i + 1;
  }
  out.append(text.substr(run, i - run));
}

}  // namespace

void append_history_line(std::string& out, const HistoryEntry& e, std::string_view program,
                         std::string_view time) {
  out.append(time);
  const auto field = [&out](std::string_view text) {
    out += '\t';
    append_field(out, text);
  };
  const auto number = [&out](std::uint64_t n) {
    out += '\t';
    append_decimal(out, n);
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
                t.date.month % 100, t.date.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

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
    if (field.size() > kHistoryFieldMaxBytes) return std::nullopt;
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
      e.record = decimal_value(f[4]);
      if (!e.record) return std::nullopt;
    }
    e.name = text[5];
    e.action = text[6];
    e.from = text[7];
    e.to = text[8];
  } else if (f[3] == "total" && f.size() == 9) {
    e.type = HistoryType::total;
    const auto records = decimal_value(f[4]), changed = decimal_value(f[5]),
               failed = decimal_value(f[6]);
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

int history_date_key(const CivilDate& d) { return d.year * 10000 + d.month * 100 + d.day; }

int history_line_date_key(std::string_view line) {
  if (line.size() < 10 || line[4] != '-' || line[7] != '-') return -1;
  const auto y = digits(line.substr(0, 4)), m = digits(line.substr(5, 2)),
             d = digits(line.substr(8, 2));
  if (!y || !m || !d) return -1;
  return *y * 10000 + *m * 100 + *d;
}

}  // namespace kelpday
