#include "cli/history.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <tuple>

#include <nlohmann/json.hpp>

#include "cli/checked_output.h"
#include "cli/exit_status.h"
#include "cli/history_text.h"
#include "cli/mode_support.h"

namespace kelpday {
namespace {

// A JSON string. Names are CP437 bytes as the records hold them: what is
// not UTF-8 becomes U+FFFD.
std::string json_text(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Either name may be empty: a delete has only its target and gives "delete DISP\OLD.CLR", while a
// copy has both and gives "copy A to B".
std::string change_text(const HistoryEntry& e) {
  std::string text = e.action;
  if (!e.from.empty()) text += " " + e.from;
  if (!e.from.empty() && !e.to.empty()) text += " to";
  if (!e.to.empty()) text += " " + e.to;
  return text;
}

}  // namespace

std::string history_text_line(const HistoryEntry& e) {
  std::string line = format_history_time(e.time) + " " + printable(e.program);
  if (!e.day.empty() && e.day != format_history_time(e.time).substr(0, 10)) {
    line += " for " + printable(e.day);
  }
  if (e.type == HistoryType::change) {
    if (e.record) line += " #" + std::to_string(*e.record) + " " + printable(e.name);
    line += ": " + printable(change_text(e));
    if (e.result != "ok") line += ": " + printable(e.result);
  } else {
    line += ": totals: " + std::to_string(e.records) +
            (e.records == 1 ? " record, " : " records, ") + std::to_string(e.changed) +
            " changed, " + std::to_string(e.failed) + " failed";
  }
  if (!e.reason.empty()) line += ": " + printable(e.reason);
  return line + "\n";
}

namespace {

// "+01:00": the UTC offset of a local time of this host, as its time zone
// gives it now (the history is written in the host's local time). In the
// hour a clock is set back, which comes twice, the offset is mktime's pick.
// Kept for the hour: a history's lines come hour after hour.
std::string utc_offset(const HistoryTime& t) {
  static thread_local HistoryTime hour{};
  static thread_local std::string zone;
  static thread_local std::string offset;
  const char* tz = std::getenv("TZ");
  const std::string now_zone = tz != nullptr ? tz : "";
  if (!offset.empty() && zone == now_zone && hour.date.year == t.date.year &&
      hour.date.month == t.date.month && hour.date.day == t.date.day && hour.hour == t.hour) {
    return offset;
  }
  std::tm local{};
  local.tm_year = t.date.year - 1900;
  local.tm_mon = t.date.month - 1;
  local.tm_mday = t.date.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  local.tm_sec = t.second;
  local.tm_isdst = -1;  // as the time zone has it on that day
  if (std::mktime(&local) == static_cast<std::time_t>(-1)) return "";
  const long minutes = local.tm_gmtoff / 60;
  const long away = minutes < 0 ? -minutes : minutes;
  char text[48];
  std::snprintf(text, sizeof text, "%c%02ld:%02ld", minutes < 0 ? '-' : '+', away / 60 % 100,
                away % 60);
  hour = t;
  zone = now_zone;
  offset = text;
  return offset;
}

}  // namespace

std::string history_json_line(const HistoryEntry& e) {
  std::string time = format_history_time(e.time) + utc_offset(e.time);
  time[10] = 'T';
  std::string line = "{\"time\":\"" + time + "\",\"program\":" + json_text(e.program);
  if (!e.day.empty()) line += ",\"day\":" + json_text(e.day);
  if (e.type == HistoryType::change) {
    line += ",\"type\":\"change\"";
    if (e.record) {
      line += ",\"record\":" + std::to_string(*e.record) + ",\"display\":" + json_text(e.name);
    }
    line += ",\"action\":" + json_text(e.action);
    if (!e.from.empty()) line += ",\"from\":" + json_text(e.from);
    if (!e.to.empty()) line += ",\"to\":" + json_text(e.to);
  } else {
    line += ",\"type\":\"total\",\"records\":" + std::to_string(e.records) +
            ",\"changed\":" + std::to_string(e.changed) + ",\"failed\":" + std::to_string(e.failed);
  }
  line += ",\"result\":" + json_text(e.result);
  if (!e.reason.empty()) line += ",\"reason\":" + json_text(e.reason);
  return line + "}\n";
}

HistoryWarning history_warning(std::ostream& err) {
  // The callback keeps a reference to err, so the stream must outlive it.
  return [&err](const std::string& message) {
    err << "kelpday: warning: " << printable(message) << "\n";
  };
}

int history_mode(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.since && options.until &&
      std::tie(options.since->year, options.since->month, options.since->day) >
          std::tie(options.until->year, options.until->month, options.until->day)) {
    err << "kelpday: --since is after --until: no day to show\n";
    return kExitUsage;
  }
  CheckedOutput output(out);
  std::string block;
  const auto flush = [&] {
    output.write(block);
    block.clear();
  };
  // The text is made from the stored lines without their entries.
  const HistoryRead read =
      !options.json ? write_history_text(options.since, options.until, output)
                    : read_history(options.since, options.until, [&](const HistoryEntry& e) {
                        block += history_json_line(e);
                        if (block.size() >= (1u << 16)) flush();
                      });
  flush();
  if (!output.flush()) {
    err << "kelpday: " << output.failure() << "\n";
    return kExitFileError;
  }
  if (!read.problem.empty()) {
    err << "kelpday: cannot read the history: " << printable(read.problem) << "\n";
    return kExitFileError;
  }
  if (read.passed_over > 0) {
    err << "kelpday: " << read.passed_over << (read.passed_over == 1 ? " line" : " lines") << " of "
        << kHistoryFileName << " passed over (cut short or not in the format)\n";
  }
  return 0;
}

}  // namespace kelpday
