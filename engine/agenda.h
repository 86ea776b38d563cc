// The agenda: what daily runs will do from a date on, foreseen without
// changing a file.
//
// One run a day is made on a model of the files (simulated_files.h), from
// the schedule as it is, each day's rotations carried into the next day in
// memory, so the agenda agrees with what daily runs then do as long as
// nothing else changes the files. Records that can never be due come first,
// once, without a date.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/planner.h"
#include "steps/executor.h"
#include "steps/file_probe.h"

namespace kelpday {

// An entry of the agenda. Its texts, files and outcome are valid during the
// call of the sink only.
struct AgendaEntry {
  std::optional<CivilDate> date;            // nullopt: a record that never fires
  std::uint64_t record = 0;                 // its position in the data file
  std::string_view display;                 // the display name, trailing blanks removed
  std::string_view action;                  // "rotate", "move", "copy", "delete" or "never"
  int alternative = -1;                     // rotate: the alternative installed
  std::optional<CivilDate> last_rotation;   // every N days: the date its stamp stands for
  bool last_rotation_undated = false;       // its stamp's form cannot hold the entry's date
  std::span<const std::string_view> files;  // what it installs (prepared files) or deletes
  std::string_view problem;                 // a file it needs is missing, or why it fails
  bool fails = false;                       // the run would fail this record
  const RecordOutcome* outcome = nullptr;   // the steps foreseen (dated entries), without
                                            // the bytes of copies (0)
  // Dated entries: the number of the record's plan for its alternative.
  // Entries with one number have the same record, display, action,
  // alternative and files; with same_outcome, also the fails and problem of
  // the entry before them with that number.
  std::size_t plan = 0;
  std::size_t plans = 0;  // every plan number is below it
  bool same_outcome = false;
  // Dated entries: the plan of an entry to come (plans: none), for a caller
  // to ask for what it keeps of it ahead of its use.
  std::size_t ahead = 0;
};

using AgendaSink = std::function<void(const AgendaEntry& entry)>;

// The entries of the agenda one after another, each given when asked for,
// in the order make_agenda tells them.
//
//   Agenda agenda(settings, records, from, days, probe, Agenda::Outcomes::untold);
//   while (const AgendaEntry* e = agenda.next()) { ... }
class Agenda {
 public:
  // Untold, dated entries come without their outcome (nullptr), for callers
  // that read the rest only: making it up to date costs a look at memory.
  enum class Outcomes { told, untold };
  Agenda(const RunSettings& settings, std::vector<ScheduleRecord> records, const CivilDate& from,
         long days, FileProbe& probe, Outcomes outcomes = Outcomes::told);
  ~Agenda();
  Agenda(const Agenda&) = delete;
  Agenda& operator=(const Agenda&) = delete;

  // The next entry, valid until the next call; nullptr after the last.
  const AgendaEntry* next();

 private:
  struct Made;
  std::unique_ptr<Made> made_;
};

// Tells every entry of the agenda to `sink`, in order: the records that
// never fire, then day after day the actions in run order.
void make_agenda(const RunSettings& settings, std::vector<ScheduleRecord> records,
                 const CivilDate& from, long days, FileProbe& probe, const AgendaSink& sink);

// The last component of a DOS name ("KDAT\WELC.C1" -> "WELC.C1").
std::string leaf_name(const std::string& dos_name);

}  // namespace kelpday
