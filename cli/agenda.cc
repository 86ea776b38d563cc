#include "cli/agenda.h"

#include <nlohmann/json.hpp>

#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "common/config.h"
#include "common/record.h"
#include "engine/agenda.h"
#include "engine/calendar.h"
#include "engine/file_probe.h"
#include "engine/schedule_file.h"

namespace kelpday {
namespace {

// Text lines, a date line before the first action of each day; each line
// made in one buffer kept from one entry to the next.
class TextAgenda {
 public:
  explicit TextAgenda(std::ostream& out) : out_(out) {}
  void operator()(const AgendaEntry& e) {
    line_.clear();
    if (!e.date) {
      line_ += "Never: ";
      append_label(e);
      line_ += ": " + printable(e.problem) + "\n";
      out_ << line_;
      return;
    }
    const long day = day_number(*e.date);
    if (day != last_day_) {
      line_ += weekday_name(e.date->weekday);
      line_ += ' ';
      line_ += iso_date(*e.date);
      line_ += '\n';
      last_day_ = day;
    }
    line_ += "  ";
    append_label(e);
    line_ += ": ";
    line_ += e.action;
    for (std::size_t i = 0; i < e.files.size(); ++i) {
      line_ += i == 0 ? " " : " + ";
      line_ += printable(e.files[i]);
    }
    if (e.last_rotation) {
      line_ += " (last rotated ";
      line_ += iso_date(*e.last_rotation);
      line_ += ')';
    }
    if (!e.problem.empty()) {
      line_ += e.fails ? ": fails: " : ": ";
      line_ += printable(e.problem);
    }
    line_ += '\n';
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }

 private:
  void append_label(const AgendaEntry& e) {
    line_ += '#';
    line_ += std::to_string(e.record);
    line_ += ' ';
    line_ += printable(e.display);
  }

  std::ostream& out_;
  std::string line_;
  long last_day_ = 0x7fffffff;
};

// A JSON string. Names are CP437 bytes as the DOS programs stored them:
// what is not UTF-8 becomes U+FFFD (the JSON library checks it). ASCII,
// nearly every name and reason, is escaped here as the library escapes it.
void append_json_text(std::string& line, const std::string& text) {
  bool plain = true;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) {
      line += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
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
      case '"': escaped = "\\\""; break;
      case '\\': escaped = "\\\\"; break;
      case '\b': escaped = "\\b"; break;
      case '\f': escaped = "\\f"; break;
      case '\n': escaped = "\\n"; break;
      case '\r': escaped = "\\r"; break;
      case '\t': escaped = "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20) continue;
    }
    line.append(text, run, i - run);
    run = i + 1;
    if (escaped != nullptr) {
      line += escaped;
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      line += "\\u00";
      line += kHex[(c >> 4) & 15];
      line += kHex[c & 15];
    }
  }
  line.append(text, run, std::string::npos);
  line += '"';
}

// One object a line; the keys in a fixed order. The line and the date are
// kept from one entry to the next.
class JsonAgenda {
 public:
  explicit JsonAgenda(std::ostream& out) : out_(out) {}
  void operator()(const AgendaEntry& e) {
    line_ = "{";
    if (e.date) {
      const long day = day_number(*e.date);
      if (day != day_) {
        date_ = iso_date(*e.date);
        day_ = day;
      }
      line_ += "\"date\":\"";
      line_ += date_;
      line_ += "\",";
    }
    line_ += "\"record\":";
    line_ += std::to_string(e.record);
    line_ += ",\"display\":";
    append_json_text(line_, e.display);
    line_ += ",\"action\":\"";
    line_ += e.action;
    line_ += '"';
    if (e.date) {
      if (e.alternative >= 0) {
        line_ += ",\"alternative\":";
        line_ += std::to_string(e.alternative);
      }
      if (e.last_rotation) {
        line_ += ",\"last_rotation\":\"";
        line_ += iso_date(*e.last_rotation);
        line_ += '"';
      }
      line_ += ",\"files\":[";
      for (std::size_t i = 0; i < e.files.size(); ++i) {
        if (i > 0) line_ += ',';
        append_json_text(line_, e.files[i]);
      }
      line_ += e.fails ? "],\"fails\":true" : "],\"fails\":false";
    }
    if (!e.problem.empty()) {
      line_ += ",\"problem\":";
      append_json_text(line_, e.problem);
    }
    line_ += "}\n";
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }

 private:
  std::ostream& out_;
  std::string line_;
  std::string date_;
  long day_ = 0x7fffffff;
};

}  // namespace

int agenda_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err) {
  if (!read_configuration(err)) return kExitFileError;
  const CivilDate from = options.from ? *options.from : clock.today();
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
  if (options.json) {
    JsonAgenda json(out);
    make_agenda(settings, std::move(records), from, days, probe,
                [&json](const AgendaEntry& e) { json(e); });
  } else {
    TextAgenda text(out);
    make_agenda(settings, std::move(records), from, days, probe,
                [&text](const AgendaEntry& e) { text(e); });
  }
  out.flush();
  return 0;
}

}  // namespace kelpday
