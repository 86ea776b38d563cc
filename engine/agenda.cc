#include "engine/agenda.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>

#include "engine/day_runs.h"
#include "engine/day_stamp.h"
#include "engine/due_rules.h"
#include "engine/simulated_files.h"

namespace kelpday {
namespace {

// What the record's steps leave undone although the run goes on: moves
// whose prepared file is not there. Made in `text`, kept from one entry to
// the next.
void missing_files(const RecordOutcome& outcome, std::string& text) {
  text.clear();
  for (const Step& s : outcome.steps) {
    if (s.kind != StepKind::move || s.result != StepResult::nothing_to_do) continue;
    if (!text.empty()) text += "; ";
    text += s.source;
    text += " is not there: ";
    text += s.target;
    text += " stays as it is";
  }
}

std::string_view leaf_of(std::string_view dos_name) {
  const std::size_t sep = dos_name.find_last_of("\\/:");
  return sep == std::string_view::npos ? dos_name : dos_name.substr(sep + 1);
}

}  // namespace

std::string leaf_name(const std::string& dos_name) { return std::string(leaf_of(dos_name)); }

// What the entries of a plan share, made from its first day and its
// problem again when its outcome changes: in a cache line, what it names
// kept apart.
struct Names {
  std::vector<std::string_view> files;
  std::string problem;
};
struct alignas(64) Seen {
  const char* action = nullptr;   // action_size long
  const char* display = nullptr;  // displays' text, display_size long
  std::span<const std::string_view> files;
  std::string_view problem;
  Names* names = nullptr;
  int alternative = -1;
  bool fails = false;
  std::uint8_t display_size = 0;  // a name field holds 9 bytes at most
  std::uint8_t action_size = 0;
};
static_assert(sizeof(Seen) == 64);

struct Agenda::Made {
  Made(const RunSettings& settings, std::vector<ScheduleRecord> schedule, const CivilDate& from,
       long days, FileProbe& probe, Outcomes outcomes)
      : records(std::move(schedule)),
        displays(records.size()),
        // The agenda tells no sizes: the model looks at a file only for its
        // read-only attribute.
        files(probe, SimulatedFiles::Sizes::untold),
        runs(settings, records, from, days, files),
        outcomes(outcomes) {
    // The display names, trimmed once for each record.
    for (std::uint64_t i = 0; i < records.size(); ++i)
      displays[i] = trimmed_name(records[i].display_name);
    // The files the plans name, about: a rotation's prepared files of
    // each alternative (a .CLR and a .BBS) and its display files, another
    // record's source and target.
    std::size_t names = 0;
    for (const ScheduleRecord& r : records) {
      names += r.kind == 1 ? 2 * (1 + std::min<std::size_t>(r.file_count, 3)) : 2;
    }
    files.reserve(names);
  }

  const AgendaEntry* never();
  const AgendaEntry* dated(const DayRecord& d);

  std::vector<ScheduleRecord> records;
  std::vector<std::string> displays;
  SimulatedFiles files;
  DayRuns runs;
  Outcomes outcomes;
  std::uint64_t next_never = 0;  // the next record to look at for never firing
  std::string never_problem;
  std::vector<Seen> seen;
  std::deque<Names> names;  // a deque: the names stay where they are
  // Whether each form of stamp holds the date of held_on, the day of the
  // entries lately made.
  CivilDate held_on = make_date(1, 1, 1);
  bool holds_dos = false, holds_day_count = false;
  // The dates of day counts lately met: the stamps of a few weeks.
  struct StampDate {
    std::uint16_t stamp = 0;
    bool made = false;
    CivilDate date;
  };
  std::array<StampDate, 1024> stamp_dates{};
  AgendaEntry e;
};

// The next record that never fires, if any is left.
const AgendaEntry* Agenda::Made::never() {
  while (next_never < records.size()) {
    const std::uint64_t i = next_never++;
    const std::optional<std::string> never = never_due_reason(records[i]);
    if (!never) continue;
    e = AgendaEntry();
    e.record = i;
    e.display = displays[i];
    e.action = "never";
    never_problem = "never activates: " + *never;
    e.problem = never_problem;
    return &e;
  }
  return nullptr;
}

const AgendaEntry* Agenda::Made::dated(const DayRecord& d) {
  if (seen.size() < d.plans) seen.resize(d.plans);
  if (d.ahead < seen.size()) __builtin_prefetch(&seen[d.ahead]);
  Seen& s = seen[d.plan_number];
  if (s.names == nullptr) {
    const RecordPlan& p = d.plan();
    s.names = &names.emplace_back();
    for (const FileOp& op : p.ops) {
      s.names->files.push_back(leaf_of(op.kind == StepKind::remove ? op.target : op.source));
    }
    const std::string_view action = action_name(p.action);
    s.action = action.data();
    s.action_size = static_cast<std::uint8_t>(action.size());
    s.display = displays[d.index].data();
    s.display_size = static_cast<std::uint8_t>(displays[d.index].size());
    s.alternative = p.alternative;
    s.files = s.names->files;
  }
  if (!d.same_outcome) {
    const RecordOutcome& o = d.outcome();
    s.fails = o.failed;
    if (s.fails) {
      s.names->problem = o.reason;
    } else {
      missing_files(o, s.names->problem);
    }
    s.problem = s.names->problem;
  }
  e.date = d.date;
  e.record = d.index;
  e.display = std::string_view(s.display, s.display_size);
  e.action = std::string_view(s.action, s.action_size);
  e.alternative = s.alternative;
  const ScheduleRecord& r = d.found;
  e.last_rotation.reset();
  e.last_rotation_undated = false;
  if (r.kind == 1 && r.rotation_mode == 1 && r.last_run_or_month != 0) {
    const StampForm form = stamp_form(r.last_run_or_month);
    if (d.date.year != held_on.year || d.date.yday != held_on.yday) {
      held_on = d.date;
      holds_dos = form_holds(StampForm::dos, d.date);
      holds_day_count = form_holds(StampForm::day_count, d.date);
    }
    if (!(form == StampForm::dos ? holds_dos : holds_day_count)) {
      e.last_rotation_undated = true;
    } else if (form == StampForm::dos) {
      e.last_rotation = stamp_date(r.last_run_or_month, d.date);
    } else {
      // A day count's date depends on the stamp alone.
      StampDate& known = stamp_dates[r.last_run_or_month % stamp_dates.size()];
      if (!known.made || known.stamp != r.last_run_or_month) {
        known.date = stamp_date(r.last_run_or_month, d.date);
        known.stamp = r.last_run_or_month;
        known.made = true;
      }
      e.last_rotation = known.date;
    }
  }
  e.files = s.files;
  e.fails = s.fails;
  e.problem = s.problem;
  e.outcome = outcomes == Outcomes::told ? &d.outcome() : nullptr;
  e.plan = d.plan_number;
  e.plans = d.plans;
  e.same_outcome = d.same_outcome;
  e.ahead = d.ahead;
  return &e;
}

Agenda::Agenda(const RunSettings& settings, std::vector<ScheduleRecord> records,
               const CivilDate& from, long days, FileProbe& probe, Outcomes outcomes)
    : made_(std::make_unique<Made>(settings, std::move(records), from, days, probe, outcomes)) {}

Agenda::~Agenda() = default;

const AgendaEntry* Agenda::next() {
  if (const AgendaEntry* e = made_->never()) return e;
  const DayRecord* d = made_->runs.next();
  return d != nullptr ? made_->dated(*d) : nullptr;
}

void make_agenda(const RunSettings& settings, std::vector<ScheduleRecord> records,
                 const CivilDate& from, long days, FileProbe& probe, const AgendaSink& sink) {
  Agenda agenda(settings, std::move(records), from, days, probe);
  while (const AgendaEntry* e = agenda.next()) sink(*e);
}

}  // namespace kelpday
