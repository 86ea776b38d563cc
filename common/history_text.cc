#include "common/history_text.h"

#include <array>
#include <cstdint>
#include <optional>

#include "common/history_line.h"
#include "platform/decimal_text.h"
#include "platform/hex_digits.h"
#include "platform/printable_text.h"

namespace kelpday {
namespace {

// The fields of a stored line: a change has 11, a total 9.
constexpr std::size_t kMostFields = 11;
struct Fields {
  std::array<std::string_view, kMostFields> at;
  std::size_t count = 0;
};

// false when the line has more fields than any layout.
bool split(std::string_view line, Fields& f) {
  for (;;) {
    if (f.count == kMostFields) return false;
    const std::size_t tab = line.find('\t');
    f.at[f.count++] = line.substr(0, tab);
    if (tab == std::string_view::npos) return true;
    line.remove_prefix(tab + 1);
  }
}

// Whether a stored field is one that a writer makes: no longer than a
// field, its backslashes escapes.
bool well_formed(std::string_view field) {
  if (field.size() > kHistoryFieldMaxBytes) return false;
  for (std::size_t i = field.find('\\'); i != std::string_view::npos; i = field.find('\\', i)) {
    if (i + 1 < field.size() && field[i + 1] == '\\') {
      i += 2;
    } else if (i + 3 < field.size() && field[i + 1] == 'x' && hex_value(field[i + 2]) >= 0 &&
               hex_value(field[i + 3]) >= 0) {
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// The text a well-formed field stands for.
std::string unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      text += field[i];
    } else if (field[i + 1] == '\\') {
      text += '\\';
      ++i;
    } else {
      text += static_cast<char>(hex_value(field[i + 2]) * 16 + hex_value(field[i + 3]));
      i += 3;
    }
  }
  return text;
}

// Whether a well-formed field stands for `text`.
bool stands_for(std::string_view field, std::string_view text) {
  return field.find('\\') == std::string_view::npos ? field == text : unescaped(field) == text;
}

// The text of a well-formed field, shown printable (printable()).
void append_shown(std::string& out, std::string_view field) {
  std::size_t run = 0;  // the start of the bytes not yet appended
  for (std::size_t i = 0; i < field.size(); ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c >= 0x20 && c <= 0x7e && c != '\\') continue;
    out.append(field.substr(run, i - run));
    if (c != '\\') {
      out += '?';
    } else if (field[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else {
      out += printable_char(
          static_cast<unsigned char>(hex_value(field[i + 2]) * 16 + hex_value(field[i + 3])));
      i += 3;
    }
    run = i + 1;
  }
  out.append(field.substr(run));
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The time "YYYY-MM-DD HH:MM:SS" as the line format takes it.
bool valid_time(std::string_view t) {
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' ||
      t[16] != ':') {
    return false;
  }
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
    if (!digit(t[i])) return false;
  }
  const auto two = [&t](std::size_t i) { return (t[i] - '0') * 10 + (t[i + 1] - '0'); };
  const int mo = two(5), d = two(8);
  return mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && two(11) <= 23 && two(14) <= 59 &&
         two(17) <= 60;
}

}  // namespace

bool append_history_text(std::string& out, std::string_view line) {
  Fields f;
  if (!split(line, f) || f.count < 4) return false;
  for (std::size_t i = 0; i < f.count; ++i) {
    if (!well_formed(f.at[i])) return false;
  }
  const std::string_view time = f.at[0];
  if (!valid_time(time) || f.at[1].empty()) return false;
  const bool change = f.at[3] == "change" && f.count == 11;
  if (!change && !(f.at[3] == "total" && f.count == 9)) return false;
  std::optional<std::uint64_t> record, records, changed, failed;
  if (change) {
    if (!f.at[4].empty() && !(record = decimal_value(f.at[4]))) return false;
  } else {
    records = decimal_value(f.at[4]);
    changed = decimal_value(f.at[5]);
    failed = decimal_value(f.at[6]);
    if (!records || !changed || !failed) return false;
  }
  const std::string_view result = f.at[f.count - 2], reason = f.at[f.count - 1];
  const bool ok = stands_for(result, "ok");
  if (!ok && !stands_for(result, "unchanged") && !stands_for(result, "failed")) return false;

  out.append(time);
  out += ' ';
  append_shown(out, f.at[1]);
  const std::string_view day = f.at[2];
  if (!day.empty() && !stands_for(day, time.substr(0, 10))) {
    out += " for ";
    append_shown(out, day);
  }
  if (change) {
    if (record) {
      out += " #";
      append_decimal(out, *record);
      out += ' ';
      append_shown(out, f.at[5]);
    }
    out += ": ";
    append_shown(out, f.at[6]);
    const std::string_view from = f.at[7], to = f.at[8];
    if (!from.empty()) {
      out += ' ';
      append_shown(out, from);
    }
    if (!from.empty() && !to.empty()) out += " to";
    if (!to.empty()) {
      out += ' ';
      append_shown(out, to);
    }
    if (!ok) {
      out += ": ";
      append_shown(out, result);
    }
  } else {
    out += ": totals: ";
    append_decimal(out, *records);
    out += *records == 1 ? " record, " : " records, ";
    append_decimal(out, *changed);
    out += " changed, ";
    append_decimal(out, *failed);
    out += " failed";
  }
  if (!reason.empty()) {
    out += ": ";
    append_shown(out, reason);
  }
  out += '\n';
  return true;
}

}  // namespace kelpday
