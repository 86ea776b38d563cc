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

std::string joined_files(const AgendaEntry& e) {
  std::string text;
  for (const std::string& f : e.files) text += (text.empty() ? "" : " + ") + printable(f);
  return text;
}

// Text lines, a date line before the first action of each day.
class TextAgenda {
 public:
  explicit TextAgenda(std::ostream& out) : out_(out) {}
  void operator()(const AgendaEntry& e) {
    const std::string label = "#" + std::to_string(e.record) + " " + printable(e.display);
    if (!e.date) {
      out_ << "Never: " << label << ": " << printable(e.problem) << "\n";
      return;
    }
    const long day = day_number(*e.date);
    if (day != last_day_) {
      out_ << weekday_name(e.date->weekday) << " " << iso_date(*e.date) << "\n";
      last_day_ = day;
    }
    out_ << "  " << label << ": " << e.action;
    if (!e.files.empty()) out_ << " " << joined_files(e);
    if (e.last_rotation) out_ << " (last rotated " << iso_date(*e.last_rotation) << ")";
    if (!e.problem.empty()) out_ << (e.fails ? ": fails: " : ": ") << printable(e.problem);
    out_ << "\n";
  }

 private:
  std::ostream& out_;
  long last_day_ = 0x7fffffff;
};

// A JSON string. Names are CP437 bytes as the DOS programs stored them:
// what is not UTF-8 becomes U+FFFD.
std::string json_text(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One object a line; the keys in a fixed order, values written by the
// JSON library.
void json_line(std::ostream& out, const AgendaEntry& e) {
  std::string line = "{";
  if (e.date) line += "\"date\":\"" + iso_date(*e.date) + "\",";
  line += "\"record\":" + std::to_string(e.record) + ",\"display\":" + json_text(e.display) +
          ",\"action\":\"" + e.action + "\"";
  if (e.date) {
    if (e.alternative >= 0) line += ",\"alternative\":" + std::to_string(e.alternative);
    if (e.last_rotation) line += ",\"last_rotation\":\"" + iso_date(*e.last_rotation) + "\"";
    line += ",\"files\":[";
    for (std::size_t i = 0; i < e.files.size(); ++i) {
      line += (i == 0 ? "" : ",") + json_text(e.files[i]);
    }
    line += std::string("],\"fails\":") + (e.fails ? "true" : "false");
  }
  if (!e.problem.empty()) line += ",\"problem\":" + json_text(e.problem);
  line += "}\n";
  out << line;
}

}  // namespace

int agenda_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err) {
  if (!read_configuration(err)) return kExitFileError;
  const CivilDate from = options.from ? *options.from : clock.today();
  std::vector<ScheduleRecord> records;
  const DataFileState data = open_data_file("rb", err);
  if (data == DataFileState::failed) return kExitFileError;
  if (data == DataFileState::open) {
    ScheduleRead read = read_schedule(data_file);
    data_file.close();
    if (!read.ok) {
      err << "kelpday: cannot read the schedule: " << printable(read.reason) << "\n";
      return kExitFileError;
    }
    records = std::move(read.records);
  }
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
    make_agenda(settings, std::move(records), from, days, probe,
                [&out](const AgendaEntry& e) { json_line(out, e); });
  } else {
    TextAgenda text(out);
    make_agenda(settings, std::move(records), from, days, probe,
                [&text](const AgendaEntry& e) { text(e); });
  }
  out.flush();
  return 0;
}

}  // namespace kelpday
