#include "engine/run_state.h"

#include <cerrno>

#include "engine/calendar.h"
#include "platform/file.h"
#include "platform/file_operations.h"
#include "platform/replacement_file.h"

namespace kelpday {
namespace {

constexpr std::size_t kMaxStateSize = 256;

}  // namespace

std::string format_run_state(const CivilDate& date) { return iso_date(date) + "\r\n"; }

// Takes blanks off the two ends only. It serves for the whole text as well as for the first line
// of a longer one.
std::optional<CivilDate> parse_run_state(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return parse_iso_date(text);
}

RunStateRead read_run_state() {
  RunStateRead state;
  if (!file_size(kRunStateFileName)) return state;
  state.present = true;
  File f;
  std::string text(kMaxStateSize, '\0');
  if (!f.open(kRunStateFileName, "rb")) {
    state.problem = last_io_failure().message();
    return state;
  }
  const std::size_t got = f.read(text.data(), text.size());
  if (f.error() != 0) {
    state.problem = IoFailure{kRunStateFileName, f.error(), {}}.message();
    return state;
  }
  text.resize(got);
  state.date = parse_run_state(text);
  if (!state.date) state.problem = std::string(kRunStateFileName) + ": not a date as YYYY-MM-DD";
  return state;
}

bool write_run_state(const CivilDate& date, std::string& reason) {
  const std::string text = format_run_state(date);
  ReplacementFile out;
  clear_io_failure();
  if (out.begin(kRunStateFileName) && out.write(text.data(), text.size()) == text.size() &&
      out.commit()) {
    return true;
  }
  const IoFailure& f = last_io_failure();
  reason = f.name.empty() ? IoFailure{kRunStateFileName, EIO, {}}.message() : f.message();
  return false;
}

}  // namespace kelpday
