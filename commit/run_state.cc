#include "commit/run_state.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "common/run_state_file.h"
#include "platform/decimal_text.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_operations.h"
#include "platform/hex_digits.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

constexpr std::string_view kThrough = "catch-up through ";
constexpr std::string_view kInPlace = ", files in place through ";
constexpr std::string_view kMaking = ", making ";
constexpr std::string_view kInPlaceStep = "in place ";
constexpr std::string_view kCommit = "commit";
constexpr std::string_view kStep = "step ";
constexpr std::string_view kRecord = "record ";
constexpr std::string_view kMove = "move ";
constexpr std::string_view kRemove = "remove ";

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool parse_hex_record(std::string_view hex, ScheduleRecord& out) {
  if (hex.size() != 2 * kRecordSize) return false;
  const std::optional<std::string> bytes = bytes_from_hex(hex);
  if (!bytes) return false;
  out = decode_record(reinterpret_cast<const std::uint8_t*>(bytes->data()));
  return true;
}

void append_hex_record(std::string& text, const ScheduleRecord& record) {
  append_hex(text, encode_record(record), HexCase::upper);
}

// "INDEX OLD NEW" of a record line.
bool parse_record(std::string_view text, PendingRecord& out) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::optional<std::uint64_t> index = decimal_value(text.substr(0, blank));
  if (!index) return false;
  const std::string_view records = text.substr(blank + 1);
  out.index = *index;
  return records.size() == 4 * kRecordSize + 1 && records[2 * kRecordSize] == ' ' &&
         parse_hex_record(records.substr(0, 2 * kRecordSize), out.was) &&
         parse_hex_record(records.substr(2 * kRecordSize + 1), out.now);
}

// "INDEX OP" of a step line; the rest of the text after it in `rest`.
bool parse_place(std::string_view text, StepPlace& out, std::string_view& rest) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::size_t end = std::min(text.find_first_not_of("0123456789", blank + 1), text.size());
  const std::optional<std::uint64_t> record = decimal_value(text.substr(0, blank));
  const std::optional<std::uint64_t> op = decimal_value(text.substr(blank + 1, end - blank - 1));
  if (!record || !op) return false;
  out.record = *record;
  out.op = static_cast<std::size_t>(*op);
  rest = text.substr(end);
  return true;
}

std::string place_text(const StepPlace& p) {
  return std::to_string(p.record) + ' ' + std::to_string(p.op);
}

std::string_view next_line(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool commit_text(const std::string& text, std::string& reason) {
  if (const IoResult<> replaced = replace_run_state_text(text); !replaced) {
    reason = replaced.failure().message();
    return false;
  }
  return true;
}

}  // namespace

PendingCatchUp catch_up_mark(const CivilDate& through) {
  PendingCatchUp mark;
  mark.through = through;
  return mark;
}

PendingCatchUp files_in_place_mark(const CivilDate& through, const CivilDate& in_place_through,
                                   std::vector<PendingRecord> records,
                                   std::vector<std::string> removals) {
  PendingCatchUp mark = catch_up_mark(through);
  mark.files_in_place = true;
  mark.in_place_through = in_place_through;
  mark.records = std::move(records);
  mark.removals = std::move(removals);
  return mark;
}

std::string format_run_state(const CivilDate& date) { return iso_date(date) + "\r\n"; }

std::string format_run_state(const CivilDate& date, const PendingCatchUp& pending) {
  std::string text = format_run_state(date);
  text += kThrough;
  text += iso_date(pending.through);
  if (!pending.files_in_place) {
    if (!pending.making) return text + "\r\n";
    text += kMaking;
    text += iso_date(*pending.making);
    text += "\r\n";
    for (const StepPlace& p : pending.in_place) {
      text += kInPlaceStep;
      text += place_text(p);
      text += "\r\n";
    }
    for (const std::vector<MarkedStep>& commit : pending.commits) {
      text += kCommit;
      text += "\r\n";
      for (const MarkedStep& step : commit) {
        text += kStep;
        text += place_text(step.place);
        text += '\t';
        text += format_witness(step.witness);
        text += "\r\n";
      }
    }
    return text;
  }
  text += kInPlace;
  text += iso_date(pending.in_place_through);
  text += "\r\n";
  for (const PendingRecord& r : pending.records) {
    text += kRecord;
    text += std::to_string(r.index);
    text += ' ';
    append_hex_record(text, r.was);
    text += ' ';
    append_hex_record(text, r.now);
    text += "\r\n";
  }
  for (const auto& [from, onto] : pending.moves) {
    text += kMove;
    text += from;
    text += '\t';
    text += onto;
    text += "\r\n";
  }
  for (const std::string& name : pending.removals) {
    text += kRemove;
    text += name;
    text += "\r\n";
  }
  return text;
}

std::string format_run_state(const CivilDate& date, const LeftRecords& left) {
  return format_run_state(date) + format_left_line(left) + "\r\n";
}

std::optional<CivilDate> parse_run_state(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return parse_iso_date(text);
}

RunStateRead parse_run_state_file(std::string_view text) {
  RunStateRead state;
  state.present = true;
  const auto malformed = [&state] {
    state.date.reset();
    state.pending.reset();
    state.left.reset();
    state.problem = std::string(kRunStateFileName) + ": not a date as YYYY-MM-DD";
    return state;
  };
  // The date alone, with any blanks around it.
  if (const std::optional<CivilDate> date = parse_run_state(text)) {
    state.date = date;
    return state;
  }
  state.date = parse_run_state(next_line(text));
  std::string_view mark = next_line(text);
  if (state.date && is_left_line(mark)) {
    state.left = parse_left_line(mark);
    if (!state.left) return malformed();
    if (text.empty() || text == "\r\n" || text == "\n") return state;
    mark = next_line(text);
  }
  if (!state.date || !starts_with(mark, kThrough)) return malformed();
  PendingCatchUp pending;
  std::string_view when = mark.substr(kThrough.size());
  if (when.size() > 10 && when.substr(10, kMaking.size()) == kMaking) {
    const std::optional<CivilDate> making = parse_iso_date(when.substr(10 + kMaking.size()));
    if (!making) return malformed();
    pending.making = *making;
  } else if (when.size() > 10) {
    if (when.substr(10, kInPlace.size()) != kInPlace) return malformed();
    const std::optional<CivilDate> in_place = parse_iso_date(when.substr(10 + kInPlace.size()));
    if (!in_place) return malformed();
    pending.files_in_place = true;
    pending.in_place_through = *in_place;
  }
  const std::optional<CivilDate> through = parse_iso_date(when.substr(0, 10));
  if (!through) return malformed();
  pending.through = *through;
  // The day being made follows the records' date.
  if (pending.making && day_number(*pending.making) != day_number(*state.date) + 1)
    return malformed();
  while (!text.empty()) {
    const std::string_view line = next_line(text);
    if (line.empty() && text.empty()) break;
    if (pending.making) {
      StepPlace place;
      std::string_view rest;
      if (starts_with(line, kInPlaceStep) && pending.commits.empty() &&
          parse_place(line.substr(kInPlaceStep.size()), place, rest) && rest.empty()) {
        pending.in_place.push_back(place);
      } else if (line == kCommit) {
        pending.commits.emplace_back();
      } else if (starts_with(line, kStep) && !pending.commits.empty() &&
                 parse_place(line.substr(kStep.size()), place, rest) && !rest.empty() &&
                 rest.front() == '\t') {
        std::optional<ChangeWitness> witness = parse_witness(rest.substr(1));
        if (!witness) return malformed();
        pending.commits.back().push_back({place, std::move(*witness)});
      } else {
        return malformed();
      }
      continue;
    }
    if (!pending.files_in_place) return malformed();
    if (starts_with(line, kRecord) && pending.moves.empty() && pending.removals.empty()) {
      if (!parse_record(line.substr(kRecord.size()), pending.records.emplace_back())) {
        return malformed();
      }
    } else if (starts_with(line, kMove) && pending.removals.empty()) {
      const std::string_view names = line.substr(kMove.size());
      const std::size_t tab = names.find('\t');
      if (tab == 0 || tab == std::string_view::npos || tab + 1 == names.size()) return malformed();
      pending.moves.emplace_back(names.substr(0, tab), names.substr(tab + 1));
    } else if (starts_with(line, kRemove) && line.size() > kRemove.size()) {
      pending.removals.emplace_back(line.substr(kRemove.size()));
    } else {
      return malformed();
    }
  }
  state.pending = std::move(pending);
  return state;
}

RunStateRead read_run_state() {
  RunStateRead state;
  const IoResult<std::optional<std::string>> read = read_run_state_text();
  if (read && !*read) return state;
  state.present = true;
  if (read) return parse_run_state_file(**read);
  const IoFailure& failure = read.failure();
  // Larger than any state grows: not one.
  if (failure.err == EFBIG) {
    state.problem = std::string(kRunStateFileName) + ": not a date as YYYY-MM-DD";
    return state;
  }
  // A name that cannot be used (ambiguous) is told: a run cannot record its
  // date under it. A refused link is a warning, as a bad date is; a
  // directory or a device is not a state file; anything else may be one.
  state.problem = failure.message();
  state.unreadable = failure.err != EISDIR && failure.detail.empty();
  return state;
}

bool write_run_state(const CivilDate& date, std::string& reason) {
  return commit_text(format_run_state(date), reason);
}

bool write_run_state(const CivilDate& date, const PendingCatchUp& pending, std::string& reason) {
  return commit_text(format_run_state(date, pending), reason);
}

bool write_run_state(const CivilDate& date, const LeftRecords& left, std::string& reason) {
  return commit_text(format_run_state(date, left), reason);
}

}  // namespace kelpday
