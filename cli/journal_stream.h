// Standard error as the journal takes it. When systemd connects a service's
// standard error to the journal, it sets JOURNAL_STREAM to that stream's
// "DEVICE:INODE" (systemd.exec(5)); a line that begins "<N>" is then taken at
// syslog priority N (sd-daemon(3)), so `journalctl -p err` finds failures.
//
// kelpday's command-line modes write their messages through PriorityLines
// there: an error line goes at <3>, a warning ("kelpday: warning: ...") at
// <4>, a note ("kelpday: note: ...") at <5>, and a line asked for at another
// priority (the run's totals) at that one. Elsewhere (a terminal, a pipe,
// cron's mail) nothing changes.
//
//   const JournalPriorities journal;   // in main: std::cerr through it when
//                                      // standard error is the journal
//   set_next_line_priority(err, kPriorityInfo);
//   err << "kelpday: 5 records due, none failed\n";
#pragma once

#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

namespace kelpday {

constexpr int kPriorityError = 3;
constexpr int kPriorityWarning = 4;
constexpr int kPriorityNotice = 5;
constexpr int kPriorityInfo = 6;

// Whether `journal_stream` (JOURNAL_STREAM's value, or null) names the file
// open on descriptor `fd`.
bool journal_stream_matches(const char* journal_stream, int fd);
// Whether the process's standard error is the journal.
bool stderr_is_journal();

// A stream buffer that puts "<N>" before each line it passes on, whole.
class PriorityLines : public std::streambuf {
 public:
  explicit PriorityLines(std::streambuf* inner) : inner_(inner) {}
  ~PriorityLines() override;
  PriorityLines(const PriorityLines&) = delete;
  PriorityLines& operator=(const PriorityLines&) = delete;

  // The priority of the next line, in place of the one its words give.
  void next_line(int priority) { next_ = priority; }

  // The priority the words of a line give it.
  static int priority_of(const std::string& line);

 protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void pass_line();

  std::streambuf* inner_;
  std::string line_;  // the line begun, not yet passed on
  int next_ = 0;      // 0: by its words
};

// Whether `out` writes through PriorityLines, that is to the journal.
bool writes_to_journal(const std::ostream& out);
// The priority of the next line written to `out`, when it writes to the
// journal; nothing otherwise.
void set_next_line_priority(std::ostream& out, int priority);

// For the life of the object, std::cerr goes through PriorityLines when
// standard error is the journal.
class JournalPriorities {
 public:
  JournalPriorities();
  ~JournalPriorities();
  JournalPriorities(const JournalPriorities&) = delete;
  JournalPriorities& operator=(const JournalPriorities&) = delete;

 private:
  std::streambuf* original_ = nullptr;
  std::optional<PriorityLines> lines_;
};

}  // namespace kelpday
