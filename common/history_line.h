// The history "KELPDAY.HIS" in the system directory: a dated line for every
// change that a run, a catch-up, the manager's Rotate, an import, the packer
// or the converter made, and a line of totals for each of them, so that a
// sysop can tell what callers saw on a day and whether a run went well.
// The history is this port's own file; the DOS programs never see it.
//
// Text lines ended by CR LF, fields separated by a tab:
//
//   TIME PROGRAM DAY change RECORD NAME ACTION FROM TO RESULT REASON
//   TIME PROGRAM DAY total RECORDS CHANGED FAILED RESULT REASON
//
//   TIME     local date and time, "YYYY-MM-DD HH:MM:SS"
//   PROGRAM  run, catch-up, manager, import, kdypack or kdycvt
//   DAY      the date the run counts for (a catch-up's missed day), or empty
//   RECORD   the record's position in KELPDAY.DAT, or empty
//   NAME     its display name; ACTION rotate, move, copy, delete, import,
//            pack, convert or write; FROM, TO the files, either may be empty
//   RESULT   ok, unchanged (nothing to do) or failed; REASON why, or empty
//   RECORDS, CHANGED, FAILED  whole numbers (see the man page per program)
//
// Text fields are stored printable: a backslash is doubled, and a byte
// outside 0x20-0x7E is written as \xHH, so no field holds a tab or a line end.
//
// Writers hold the schedule lock. A writer first cuts off a last line that a
// crash left without its line end, so the file is whole lines and at most
// one cut last line, which the reader passes over. It is bounded: when its
// first line is kHistoryPruneDays days old or the file passes
// kHistoryMaxBytes, it is rewritten (through a temporary file) with the
// lines of the last kHistoryKeepDays days, and no more than
// kHistoryPrunedBytes of them, the newest kept.
//
// A history that cannot be written never fails the program that writes it:
// the writer tells the caller's warning function once and goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kelpday {

constexpr const char* kHistoryFileName = "KELPDAY.HIS";
constexpr int kHistoryKeepDays = 400;
constexpr int kHistoryPruneDays = 430;
constexpr std::uint64_t kHistoryMaxBytes = 64ull << 20;
constexpr std::uint64_t kHistoryPrunedBytes = 48ull << 20;

struct HistoryTime {
  CivilDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The host's local date and time now.
HistoryTime history_now();
// "YYYY-MM-DD HH:MM:SS".
std::string format_history_time(const HistoryTime& t);

enum class HistoryType { change, total };

struct HistoryEntry {
  HistoryTime time;
  std::string program;
  std::string day;                      // YYYY-MM-DD or empty
  HistoryType type = HistoryType::change;
  std::optional<std::uint64_t> record;  // change
  std::string name;                     // change
  std::string action;                   // change
  std::string from;                     // change
  std::string to;                       // change
  std::uint64_t records = 0;            // total
  std::uint64_t changed = 0;            // total
  std::uint64_t failed = 0;             // total
  std::string result = "ok";
  std::string reason;
};

// Text as a field stores it (see above).
std::string history_field(std::string_view text);
// The line of an entry, with its CR LF. Text fields go through history_field.
std::string format_history_line(const HistoryEntry& e);
// An entry from a line (without its line end); nullopt when the line is not
// one of the two layouts. Text fields come back as they were given.
std::optional<HistoryEntry> parse_history_line(std::string_view line);

using HistoryNow = std::function<HistoryTime()>;
using HistoryWarning = std::function<void(const std::string& message)>;

// Appends entries for one program. Entries are kept in memory and written
// by flush() (and when many are waiting), each write whole lines.
class HistoryWriter {
 public:
  HistoryWriter(std::string program, HistoryWarning warn, HistoryNow now = history_now);
  ~HistoryWriter();
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  // Takes the time and the program; the caller fills the rest.
  void add(const HistoryEntry& entry);
  // Writes what is waiting. A failure is told once ("cannot write the
  // history: NAME: reason") and later entries are dropped.
  void flush();
  bool failed() const { return failed_; }
  // While held, the entries wait and flush() writes nothing: a caller that
  // may still take them back (discard_pending) writes them once they stand.
  void hold(bool on) { held_ = on; }
  void discard_pending() { pending_.clear(); }
  // The program of the entries added from now on.
  void set_program(std::string program) { program_ = std::move(program); }

 private:
  bool open();
  void fail(const std::string& reason);

  std::string program_;
  HistoryWarning warn_;
  HistoryNow now_;
  HistoryTime time_;       // the time of the last line added,
  std::string time_text_;  // and its text
  std::string pending_;
  int fd_ = -1;
  bool failed_ = false;
  bool held_ = false;
};

// A program that changes KELPDAY.DAT as a whole (import, pack, convert):
// its change line and its line of totals, written at once. records: those
// it read; changed: those it wrote (import, convert) or removed (pack);
// failed: those it left out. failure: empty when it went well, else why it
// failed (nothing is changed then).
void add_file_history(HistoryWriter& history, std::string_view action, std::string_view from,
                      std::string_view to, std::uint64_t records, std::uint64_t changed,
                      std::uint64_t failed, const std::string& failure);

struct HistoryRead {
  bool present = false;          // the file is there
  std::string problem;           // it could not be read: why ("NAME: reason")
  std::uint64_t passed_over = 0; // lines that are cut or not in the format
};

// Tells `sink` every whole entry whose date is from `since` to `until` (both
// included; nullopt: no bound), in file order.
HistoryRead read_history(const std::optional<CivilDate>& since,
                         const std::optional<CivilDate>& until,
                         const std::function<void(const HistoryEntry&)>& sink);

}  // namespace kelpday
