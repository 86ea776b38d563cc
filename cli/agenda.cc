#include "cli/agenda.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "cli/calendar_page.h"
#include "cli/checked_output.h"
#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "commit/disk_probe.h"
#include "commit/first_run_day.h"
#include "commit/schedule_file.h"
#include "common/config.h"
#include "common/record.h"
#include "engine/agenda.h"
#include "platform/decimal_text.h"
#include "platform/hex_digits.h"
#include "platform/printable_text.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// The agenda's output, gathered in one buffer and written out in blocks
// of 1 MB.
class Output {
 public:
  explicit Output(std::ostream& out) : out_(out) { text_.reserve(kBlock + 4096); }
  std::string& text() { return text_; }
  // Writes the buffer out once it holds a block.
  void done_entry() {
    if (text_.size() >= kBlock) write();
  }
  // Writes out the rest; false (failure() says why) when any write failed.
  bool finish() {
    write();
    return out_.flush();
  }
  std::string failure() const { return out_.failure(); }

 private:
  void write() {
    out_.write(text_);
    text_.clear();
  }

  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  CheckedOutput out_;
  std::string text_;
};

void append_digits(std::string& text, int v, int width) {
  char digits[4];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  text.append(digits, static_cast<std::size_t>(width));
}

// iso_date's text of a date.
void append_date(std::string& text, const CivilDate& date) {
  if (date.year < 0 || date.year > 9999 || date.month < 0 || date.month > 99 || date.day < 0 ||
      date.day > 99) {
    text += iso_date(date);
    return;
  }
  append_digits(text, date.year, 4);
  text += '-';
  append_digits(text, date.month, 2);
  text += '-';
  append_digits(text, date.day, 2);
}

// What the lines of one plan share, made from its first entry, the tail
// again when its outcome changes: the head (up to where the date of the last
// rotation goes), the files (after it, up to the fails) and the tail (the
// fails and the problem, to the end of the line).
struct PlanParts {
  std::string head;
  std::string files;
  std::string tail;
};

// The parts of the plans' lines, by the plans' numbers, in place (a long
// line in one buffer): a day's lines are made from memory read in one
// direction.
class PlanLines {
 public:
  struct Line {
    std::string_view head, files, tail;
  };

  // The line of the entry's plan, made by `make` for its first entry and
  // (its tail) again when the outcome changes.
  template <typename Make>
  Line of(const AgendaEntry& e, const Make& make) {
    if (places_.size() < e.plans) places_.resize(e.plans);
    if (e.ahead < places_.size()) {
      const char* ahead = reinterpret_cast<const char*>(&places_[e.ahead]);
      for (std::size_t at = 0; at < sizeof(Place); at += 64) __builtin_prefetch(ahead + at);
    }
    Place& place = places_[e.plan];
    const bool fresh = place.size == 0;
    if (fresh || !e.same_outcome) {
      if (fresh) {
        parts_.head.clear();
        parts_.files.clear();
      } else {
        const Line old = line(place);
        parts_.head = old.head;
        parts_.files = old.files;
      }
      parts_.tail.clear();
      make(e, parts_, fresh);
      put(place);
    }
    return line(place);
  }

 private:
  // A plan's parts, in place or at `at` in long_.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): only `size` bytes of text are read
  struct alignas(64) Place {
    std::uint32_t at = 0, capacity = 0;           // in long_
    std::uint32_t files = 0, tail = 0, size = 0;  // offsets of the parts; size 0: not made yet
    bool in_place = true;
    char text[171];
  };

  Line line(const Place& p) const {
    const std::string_view all(p.in_place ? p.text : long_.data() + p.at, p.size);
    return {all.substr(0, p.files), all.substr(p.files, p.tail - p.files), all.substr(p.tail)};
  }

  // The parts made, in place of the plan's old ones when they fit.
  void put(Place& p) {
    const std::size_t size = parts_.head.size() + parts_.files.size() + parts_.tail.size();
    p.in_place = size <= sizeof p.text;
    if (!p.in_place && size > p.capacity) {
      p.at = static_cast<std::uint32_t>(long_.size());
      p.capacity = static_cast<std::uint32_t>(size);
      long_.resize(long_.size() + size);
    }
    p.files = static_cast<std::uint32_t>(parts_.head.size());
    p.tail = p.files + static_cast<std::uint32_t>(parts_.files.size());
    p.size = static_cast<std::uint32_t>(size);
    char* to = p.in_place ? p.text : long_.data() + p.at;
    parts_.head.copy(to, parts_.head.size());
    parts_.files.copy(to + p.files, parts_.files.size());
    parts_.tail.copy(to + p.tail, parts_.tail.size());
  }

  std::vector<Place> places_;
  std::string long_;
  PlanParts parts_;
};

// Text lines, a date line before the first action of each day.
class TextAgenda {
 public:
  explicit TextAgenda(Output& out) : out_(out) {}
  void operator()(const AgendaEntry& e) {
    std::string& line = out_.text();
    if (!e.date) {
      line += "Never: ";
      append_label(line, e);
      line += ": ";
      append_printable(line, e.problem);
      line += '\n';
      out_.done_entry();
      return;
    }
    const long day = day_number(*e.date);
    if (day != last_day_) {
      line += weekday_name(e.date->weekday);
      line += ' ';
      append_date(line, *e.date);
      line += '\n';
      last_day_ = day;
    }
    const PlanLines::Line plan = lines_.of(e, make);
    line += plan.head;
    if (e.last_rotation) {
      line += " (last rotated ";
      append_date(line, *e.last_rotation);
      line += ')';
    } else if (e.last_rotation_undated) {
      line += " (its stamp cannot date the last rotation)";
    }
    line += plan.tail;
    out_.done_entry();
  }

 private:
  static void append_label(std::string& line, const AgendaEntry& e) {
    line += '#';
    append_decimal(line, e.record);
    line += ' ';
    append_printable(line, e.display);
  }

  static void make(const AgendaEntry& e, PlanParts& plan, bool fresh) {
    if (fresh) {
      plan.head = "  ";
      append_label(plan.head, e);
      plan.head += ": ";
      plan.head += e.action;
      for (std::size_t i = 0; i < e.files.size(); ++i) {
        plan.head += i == 0 ? " " : " + ";
        append_printable(plan.head, e.files[i]);
      }
    }
    if (!e.problem.empty()) {
      plan.tail += e.fails ? ": fails: " : ": ";
      append_printable(plan.tail, e.problem);
    }
    plan.tail += '\n';
  }

  Output& out_;
  PlanLines lines_;
  long last_day_ = 0x7fffffff;
};

// A JSON string. Names are CP437 bytes as the DOS programs stored them:
// what is not UTF-8 becomes U+FFFD (the JSON library checks it). ASCII,
// nearly every name and reason, is escaped here as the library escapes it.
void append_json_text(std::string& line, std::string_view text) {
  bool plain = true;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      line += nlohmann::json(std::string(text))
                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    plain = plain && u >= 0x20 && c != '"' && c != '\\';
  }
  line += '"';
  if (plain) {
    line += text;
    line += '"';
    return;
  }
  std::size_t run = 0;  // the start of the characters not yet appended
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char* escaped = nullptr;
    switch (c) {
      case '"':
        escaped = "\\\"";
        break;
      case '\\':
        escaped = "\\\\";
        break;
      case '\b':
        escaped = "\\b";
        break;
      case '\f':
        escaped = "\\f";
        break;
      case '\n':
        escaped = "\\n";
        break;
      case '\r':
        escaped = "\\r";
        break;
      case '\t':
        escaped = "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20) continue;
    }
    line.append(text.substr(run, i - run));
    run = i + 1;
    if (escaped != nullptr) {
      line += escaped;
    } else {
      line += "\\u00";
      line += hex_digit(static_cast<unsigned char>(c) >> 4, HexCase::lower);
      line += hex_digit(static_cast<unsigned char>(c), HexCase::lower);
    }
  }
  line.append(text.substr(run));
  line += '"';
}

// One object a line; the keys in a fixed order. The date's text is kept
// from one entry to the next.
class JsonAgenda {
 public:
  explicit JsonAgenda(Output& out) : out_(out) {}
  void operator()(const AgendaEntry& e) {
    std::string& line = out_.text();
    if (!e.date) {
      line += '{';
      append_label(line, e);
      append_problem(line, e);
      line += "}\n";
      out_.done_entry();
      return;
    }
    const long day = day_number(*e.date);
    if (day != day_) {
      date_ = "{\"date\":\"";
      append_date(date_, *e.date);
      date_ += "\",";
      day_ = day;
    }
    const PlanLines::Line plan = lines_.of(e, make);
    line += date_;
    line += plan.head;
    if (e.last_rotation) {
      line += ",\"last_rotation\":\"";
      append_date(line, *e.last_rotation);
      line += '"';
    }
    line += plan.files;
    line += plan.tail;
    out_.done_entry();
  }

 private:
  static void append_label(std::string& line, const AgendaEntry& e) {
    line += "\"record\":";
    append_decimal(line, e.record);
    line += ",\"display\":";
    append_json_text(line, e.display);
    line += ",\"action\":\"";
    line += e.action;
    line += '"';
  }

  static void append_problem(std::string& line, const AgendaEntry& e) {
    if (e.problem.empty()) return;
    line += ",\"problem\":";
    append_json_text(line, e.problem);
  }

  static void make(const AgendaEntry& e, PlanParts& plan, bool fresh) {
    if (fresh) {
      append_label(plan.head, e);
      if (e.alternative >= 0) {
        plan.head += ",\"alternative\":";
        append_decimal(plan.head, static_cast<std::uint64_t>(e.alternative));
      }
      plan.files = ",\"files\":[";
      for (std::size_t i = 0; i < e.files.size(); ++i) {
        if (i > 0) plan.files += ',';
        append_json_text(plan.files, e.files[i]);
      }
      plan.files += ']';
    }
    plan.tail = e.fails ? ",\"fails\":true" : ",\"fails\":false";
    append_problem(plan.tail, e);
    plan.tail += "}\n";
  }

  Output& out_;
  PlanLines lines_;
  std::string date_;  // the line's beginning, up to the date
  long day_ = 0x7fffffff;
};

}  // namespace

int agenda_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err) {
  if (!read_configuration(err)) return kExitFileError;
  // By default from the next run: today's, or tomorrow's once today's is made.
  const CivilDate from = options.from ? *options.from : first_run_day(clock.today());
  std::optional<std::vector<ScheduleRecord>> read = read_schedule_records(err);
  if (!read) return kExitFileError;
  std::vector<ScheduleRecord> records = std::move(*read);
  // The calendar ends with year 9999: the agenda stops there, and says so.
  long days = options.days;
  const CivilDate last = make_date(9999, 12, 31);
  const long days_left = day_number(last) - day_number(from) + 1;
  if (days > days_left) {
    days = days_left;
    err << "kelpday: note: the agenda stops at " << iso_date(last)
        << ", the last date it can show\n";
  }
  DiskProbe probe;
  const RunSettings settings = run_settings(config);
  Output output(out);
  if (options.html) {
    CalendarPage page(output.text(), from, days, clock.today());
    make_agenda(settings, std::move(records), from, days, probe, [&](const AgendaEntry& e) {
      page.add(output.text(), e);
      output.done_entry();
    });
    page.finish(output.text(), [&output] { output.done_entry(); });
  } else {
    // The lines tell no steps: the entries come without their outcomes.
    Agenda agenda(settings, std::move(records), from, days, probe, Agenda::Outcomes::untold);
    if (options.json) {
      JsonAgenda json(output);
      while (const AgendaEntry* e = agenda.next()) json(*e);
    } else {
      TextAgenda text(output);
      while (const AgendaEntry* e = agenda.next()) text(*e);
    }
  }
  if (!output.finish()) {
    err << "kelpday: " << output.failure() << "\n";
    return kExitFileError;
  }
  return 0;
}

}  // namespace kelpday
