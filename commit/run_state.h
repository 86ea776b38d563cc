// The run state file "KELPDAY.RUN" in the system directory: the date that
// the last completed schedule run ran as, so that a catch-up knows which
// days were missed, and the mark of a catch-up that is being committed.
//
// Its first line is the date as YYYY-MM-DD, ended by CR LF, e.g.
// "2027-12-25\r\n". A run that ends recording its date writes after it
// the digests of the records it left (common/left_records.h), which other
// writers of this side keep current. While a catch-up commits its net result (catch_up.h),
// more lines follow it:
//   catch-up through YYYY-MM-DD
//       the missed days up to that one are being made up; their display
//       files may already be in place, the records are those of the date
//       on the first line;
//   catch-up through YYYY-MM-DD, files in place through YYYY-MM-DD
//       every display file of the days up to the second date is in place
//       but those the moves below make; the records below are to be
//       written back, then the files below moved and removed, then the
//       date replaced by the second one (with the first line of the mark
//       kept while it is before the first):
//   catch-up through YYYY-MM-DD, making YYYY-MM-DD
//       a catch-up that goes day by day is putting the files of the second
//       date in place (the records are those of the date on the first
//       line); the lines below say which of that day's steps are carried
//       out, so that the day made again does not make them twice (a copy
//       made again could read a file the day has already rewritten):
//   in place INDEX OP      step OP (from 0) of record INDEX is carried out
//   commit                 a commit of the day's steps begins
//   step INDEX OP TAB WITNESS
//                          a step of that commit, carried out iff its
//                          witness stands (change_journal.h: witnesses_stood
//                          over the commit's steps)
//   record INDEX OLD NEW   the record at INDEX as it was and as it is to be
//                          written, 34 bytes each in hexadecimal; one that
//                          is neither any more (the schedule was packed or
//                          replaced since) is not written
//   move DOS-NAME TAB DOS-NAME
//                          a file renamed onto the second name, whose
//                          content it is at the end of the days; one that
//                          is not there any more is moved already
//   remove DOS-NAME        a prepared file that the days moved away
// A mark is written without the digests: what the next run finds then
// cannot tell which records another program changed.
// The file is read and replaced as common/run_state_file.h says. Blanks
// and line ends around the date are allowed on reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/change_journal.h"
#include "common/left_records.h"
#include "common/record.h"
#include "common/run_state_file.h"
#include "platform/clock.h"

namespace kelpday {

// A record a catch-up writes back.
struct PendingRecord {
  std::uint64_t index = 0;
  ScheduleRecord was;  // as the catch-up read it
  ScheduleRecord now;  // as it writes it
};

// A step of a record's plan: the record's index in the data file, and the
// step's place among its file steps, from 0.
struct StepPlace {
  std::uint64_t record = 0;
  std::size_t op = 0;
  friend bool operator<(const StepPlace& a, const StepPlace& b) {
    return a.record != b.record ? a.record < b.record : a.op < b.op;
  }
};

// A step about to be committed, with what shows afterwards that it was.
struct MarkedStep {
  StepPlace place;
  ChangeWitness witness;
};

// A catch-up cut short while it committed its result.
struct PendingCatchUp {
  CivilDate through;  // the last missed day it makes up
  bool files_in_place = false;
  // files_in_place: the day the files are in place for, and what is left to
  // do, in this order.
  CivilDate in_place_through;
  std::vector<PendingRecord> records;
  std::vector<std::pair<std::string, std::string>> moves;  // from, onto
  std::vector<std::string> removals;
  // Not files_in_place: the day whose files a day-by-day catch-up is
  // putting in place, and what it has done of them so far.
  std::optional<CivilDate> making;
  std::vector<StepPlace> in_place;               // carried out, known so
  std::vector<std::vector<MarkedStep>> commits;  // carried out iff witnessed
};

// The mark of the days up to `through` being made up.
PendingCatchUp catch_up_mark(const CivilDate& through);
// The mark that the files of the days up to `in_place_through` are in
// place, with what is left to do.
PendingCatchUp files_in_place_mark(const CivilDate& through, const CivilDate& in_place_through,
                                   std::vector<PendingRecord> records,
                                   std::vector<std::string> removals = {});

std::string format_run_state(const CivilDate& date);
std::string format_run_state(const CivilDate& date, const PendingCatchUp& pending);
std::string format_run_state(const CivilDate& date, const LeftRecords& left);
// nullopt when the text is not one real date as YYYY-MM-DD.
std::optional<CivilDate> parse_run_state(std::string_view text);

struct RunStateRead {
  bool present = false;                   // the file is there
  std::optional<CivilDate> date;          // when present and well formed
  std::optional<PendingCatchUp> pending;  // a catch-up to be finished
  std::optional<LeftRecords> left;        // what this side left, when it says
  std::string problem;                    // present but unreadable or malformed, or a
                                          // name that cannot be a file: why
  // The file is there and the system would not let it be read (an I/O
  // error, a permission): what it holds is not known.
  bool unreadable = false;
};

// The content of the file as read.
RunStateRead parse_run_state_file(std::string_view text);
RunStateRead read_run_state();
// false, with reason ("NAME: reason"), when it cannot be written.
bool write_run_state(const CivilDate& date, std::string& reason);
bool write_run_state(const CivilDate& date, const PendingCatchUp& pending, std::string& reason);
bool write_run_state(const CivilDate& date, const LeftRecords& left, std::string& reason);

}  // namespace kelpday
