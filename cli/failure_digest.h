// What a run tells of its failing records on standard error, kept to about
// a screen, however many records fail and however many missed days a
// catch-up makes up: cron mails all of it, and the history (KELPDAY.HIS)
// has every failure anyway.
//
//   - a record that fails the same way on several days is one line, with
//     the count of days and the first and last of them:
//       kelpday: #3 NEWS: cannot copy ...: No such file or directory (on 10 days, 2027-12-22 to
//       2027-12-31)
//     on one missed day the line begins with that day, as it always did
//     ("kelpday: 2027-12-24: #3 NEWS: ..."); today's has no date;
//   - at most kShownPerCause lines for one cause (the reason after the last
//     ": ", the OS's words as a rule) and kShownFailures in all; the rest
//     are counted, one line for each cause shown and one for the others;
//   - the run's totals line, for the end ("kelpday: 1 of 5 records failed
//     (see KELPDAY.HIS)"), counting records once however many days they
//     failed.
//
// The days of a catch-up are held until they stand (keep()); drop() forgets
// what was added since, when they were not made after all.
//
//   FailureDigest digest(iso_date(today));
//   digest.due(3, false);
//   digest.failed(3, "2027-12-24", "#3 NEWS", "cannot copy ...: reason", false);
//   digest.tell(err);
//   err << digest.totals_line() << "\n";
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelpday {

class FailureDigest {
 public:
  static constexpr std::size_t kShownPerCause = 10;
  static constexpr std::size_t kShownFailures = 10;

  // `today`: the date of today's run (YYYY-MM-DD), whose lines carry none.
  explicit FailureDigest(std::string today) : today_(std::move(today)) {}

  // A record (by its index) was due, on a day held or not.
  void due(std::uint64_t index, bool held);
  // It failed on `day` (YYYY-MM-DD): `label` "#3 NEWS", `failure` what failed.
  void failed(std::uint64_t index, const std::string& day, const std::string& label,
              const std::string& failure, bool held);
  // The days held stand / were not made.
  void keep();
  void drop();

  std::uint64_t records_due() const { return due_; }
  std::uint64_t records_failed() const { return failed_; }

  // The failure lines, each ending in a newline; nothing for a run without
  // failures. Held days are not told.
  void tell(std::ostream& err) const;
  // "kelpday: 1 of 5 records failed (see KELPDAY.HIS)", or for a run
  // without failures "kelpday: 5 records due, none failed"; no newline.
  std::string totals_line() const;

 private:
  struct Days {
    std::string first, last;
    std::uint64_t count = 0;
    void add(const std::string& day);
    void add(const Days& other);
  };
  struct Entry {
    std::string label;
    std::string failure;
    Days kept, held;
  };
  // What is known of a record: due, failed, on kept or on held days.
  enum Mark : std::uint8_t { kDue = 1, kFailed = 2, kHeldDue = 4, kHeldFailed = 8 };

  void mark(std::uint64_t index, std::uint8_t bits);
  std::string line(const Entry& e) const;

  std::string today_;
  std::vector<Entry> entries_;  // in the order first seen
  std::unordered_map<std::string, std::size_t> by_key_;
  std::size_t kept_entries_ = 0;            // entries_ before this are not new since keep()
  std::vector<std::size_t> held_touched_;   // entries with held days
  std::vector<std::uint8_t> marks_;         // by record index
  std::vector<std::uint64_t> held_marked_;  // records with held marks
  std::uint64_t due_ = 0, failed_ = 0;      // records, of kept days
};

// The cause of a failure, by which lines are counted together: the text
// after its last ": " ("No such file or directory"), or all of it.
std::string failure_cause(const std::string& failure);

}  // namespace kelpday
