// Appending to the history (KELPDAY.HIS, history_file.h): a program's
// entries, kept in memory and written as whole lines, durable once flush()
// returns.
//
// Writers hold the schedule lock. Each flush opens the history by the
// file's rule, cuts off a cut last line, prunes the file when it is due
// (also between the blocks of a long flush, so that no flush leaves it over
// kHistoryMaxBytes), appends the lines and flushes the file to the disk
// (and the directory, when the flush made the file).
//
// A history that cannot be written never fails the program that writes it:
// the writer tells the caller's warning function once and goes on; nothing
// it does throws (memory that runs out is a failure like the others).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/history_file.h"
#include "common/history_line.h"

namespace kelpday {

using HistoryNow = std::function<HistoryTime()>;
using HistoryWarning = std::function<void(const std::string& message)>;

// Appends entries for one program. Entries are kept in memory and written
// by flush() (and when many are waiting), each write whole lines.
class HistoryWriter {
 public:
  HistoryWriter(std::string program, HistoryWarning warn, HistoryNow now = history_now);
  ~HistoryWriter();  // flushes what is waiting
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  // Takes the time and the program; the caller fills the rest.
  void add(const HistoryEntry& entry) noexcept;
  // Whole lines as the history holds them (each ended by CR LF, with their
  // own time and program), written as they are.
  void add_lines(std::string_view lines) noexcept;
  // Writes what is waiting and flushes it to the disk: once it returns,
  // the lines are durable (one fsync of the file per flush that wrote
  // something; lines written ahead of it, when many were waiting, are
  // flushed by it too). A failure is told once ("cannot write the history: NAME:
  // reason") and later entries are dropped.
  void flush() noexcept;
  bool failed() const { return failed_; }
  // The program of the entries added from now on.
  void set_program(std::string program) { program_ = std::move(program); }

 private:
  // Writes what is waiting; durable: and flushes it, with the blocks
  // written ahead since the last flush.
  void write_pending(bool durable);
  // Many entries waiting: written without a flush, which the next flush()
  // makes, so that a long run of lines costs one.
  void write_ahead() noexcept;
  // write_pending, what it throws a failure.
  void write_caught(bool durable) noexcept;
  void fail(const std::string& reason) noexcept;
  void tell(const std::string& message) noexcept;

  std::string program_;
  HistoryWarning warn_;
  HistoryNow now_;
  HistoryTime time_;       // the time of the last line added,
  std::string time_text_;  // and its text
  std::string pending_;
  bool failed_ = false;
  bool unsynced_ = false;          // blocks written ahead, not yet flushed
  bool created_unsynced_ = false;  // and the file they made
  bool told_tail_ = false;         // the warning of a foreign tail has been given
};

// The lines of a program that changes KELPDAY.DAT as a whole (import,
// pack, convert): its change line and its line of totals. records: those it
// read; changed: those it wrote (import, convert) or removed (pack); failed:
// those it left out. failure: empty when it went well, else why it failed;
// stood: the new file took its place all the same (a later step failed),
// so the change line says it and the totals line gives the reason.
std::vector<HistoryEntry> file_history_lines(std::string_view action, std::string_view from,
                                             std::string_view to, std::uint64_t records,
                                             std::uint64_t changed, std::uint64_t failed,
                                             const std::string& failure, bool stood = false);

}  // namespace kelpday
