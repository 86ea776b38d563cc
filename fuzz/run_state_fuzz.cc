// Fuzz target: the run state file KELPDAY.RUN as a run reads it, with a
// catch-up's mark or the digests of the records it left. A file that reads
// as a state is written again and reads back as the same state; one that
// does not has a problem said and no parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "commit/run_state.h"
#include "steps/calendar.h"

namespace {

using namespace kelpday;

bool same_date(const CivilDate& a, const CivilDate& b) { return iso_date(a) == iso_date(b); }

bool same_record(const ScheduleRecord& a, const ScheduleRecord& b) {
  return encode_record(a) == encode_record(b);
}

bool same_pending(const PendingCatchUp& a, const PendingCatchUp& b) {
  if (!same_date(a.through, b.through) || a.files_in_place != b.files_in_place) return false;
  if (a.files_in_place && !same_date(a.in_place_through, b.in_place_through)) return false;
  if (a.making.has_value() != b.making.has_value()) return false;
  if (a.making && !same_date(*a.making, *b.making)) return false;
  if (a.records.size() != b.records.size() || a.moves != b.moves || a.removals != b.removals) {
    return false;
  }
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    if (a.records[i].index != b.records[i].index ||
        !same_record(a.records[i].was, b.records[i].was) ||
        !same_record(a.records[i].now, b.records[i].now)) {
      return false;
    }
  }
  const auto same_place = [](const StepPlace& p, const StepPlace& q) {
    return p.record == q.record && p.op == q.op;
  };
  if (a.in_place.size() != b.in_place.size() || a.commits.size() != b.commits.size()) return false;
  for (std::size_t i = 0; i < a.in_place.size(); ++i) {
    if (!same_place(a.in_place[i], b.in_place[i])) return false;
  }
  for (std::size_t c = 0; c < a.commits.size(); ++c) {
    if (a.commits[c].size() != b.commits[c].size()) return false;
    for (std::size_t i = 0; i < a.commits[c].size(); ++i) {
      if (!same_place(a.commits[c][i].place, b.commits[c][i].place) ||
          format_witness(a.commits[c][i].witness) != format_witness(b.commits[c][i].witness)) {
        return false;
      }
    }
  }
  return true;
}

// `text` written from a state read must read back as that state.
void check_reads_back(const std::string& text, const CivilDate& date, const PendingCatchUp* pending,
                      const LeftRecords* left) {
  const RunStateRead again = parse_run_state_file(text);
  if (!again.present || !again.problem.empty() || !again.date || !same_date(*again.date, date)) {
    std::abort();
  }
  if (again.pending.has_value() != (pending != nullptr)) std::abort();
  if (pending && !same_pending(*again.pending, *pending)) std::abort();
  if (again.left.has_value() != (left != nullptr)) std::abort();
  if (left && (again.left->date != left->date || again.left->digests != left->digests))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RunStateRead state = parse_run_state_file(text);
  if (!state.present || state.unreadable) std::abort();
  if (!state.date) {
    // Not a state: said so, and nothing of it is taken.
    if (state.problem.empty() || state.pending || state.left) std::abort();
    return 0;
  }
  if (!state.problem.empty()) std::abort();
  if (state.pending && state.pending->making &&
      day_number(*state.pending->making) != day_number(*state.date) + 1) {
    std::abort();
  }
  // A mark and the digests are each written on their own after the date.
  if (state.pending) {
    check_reads_back(format_run_state(*state.date, *state.pending), *state.date, &*state.pending,
                     nullptr);
  }
  if (state.left) {
    check_reads_back(format_run_state(*state.date, *state.left), *state.date, nullptr,
                     &*state.left);
  }
  check_reads_back(format_run_state(*state.date), *state.date, nullptr, nullptr);
  // The date on its own line, as the run's lines read it.
  const std::optional<CivilDate> date = parse_run_state(format_run_state(*state.date));
  if (!date || !same_date(*date, *state.date)) std::abort();
  return 0;
}
