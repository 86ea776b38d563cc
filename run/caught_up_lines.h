// The history lines of the days a catch-up makes up, kept on the disk until
// the days stand: "KELPDAY.HIC" in the system directory, this port's own
// file.
//
// A catch-up made on the model (catch_up.h) tells hundreds of days before
// its one commit stands, and a commit that falls back to day by day drops
// them. So each day's lines (its change lines, then its totals line) are
// appended to this file as the day is seen, and only one day is in memory.
// Before the commit point of the days (the mark of KELPDAY.RUN that says
// their files are in place) the file is flushed to the disk; after it the
// lines are copied into the history and the file removed (and its
// directory flushed) before anything else is written to the history.
//
// The file holds history lines exactly as KELPDAY.HIS takes them (CR LF
// ended, program "catch-up", their time the time they were made). A writer
// that finds the file (finish_caught_up_lines) copies what of it the history
// does not hold yet when the mark says the files are in place, and drops it
// otherwise: before that mark the days are made again from the records, and
// tell their lines again. When the history cannot take the lines once the
// days stand, the file is kept with a last line "stood" (CR LF), which says
// so to the next writer, whatever KELPDAY.RUN says by then; the days made
// after it (day by day) follow that line, and the lines before the last
// such line are copied whatever KELPDAY.RUN says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/history_writer.h"
#include "platform/file.h"
#include "steps/executor.h"

namespace kelpday {

constexpr const char* kCaughtUpLinesFileName = "KELPDAY.HIC";
constexpr const char* kCaughtUpProgram = "catch-up";

class CaughtUpLines {
 public:
  CaughtUpLines(HistoryWarning warn, HistoryNow now = history_now);
  ~CaughtUpLines();
  CaughtUpLines(const CaughtUpLines&) = delete;
  CaughtUpLines& operator=(const CaughtUpLines&) = delete;

  // A day made up: its lines appended to the file, under `program` (today's
  // run made with the days goes under its own).
  void add_day(const RunPlan& plan, const RunOutcome& outcome,
               const std::string& program = kCaughtUpProgram);
  // The days added are not made after all: the file emptied.
  void discard();
  // Before the days' commit point: the lines on the disk.
  void make_durable();
  // After it: the lines into the history, the file removed.
  void to_history();

 private:
  void fail(const std::string& message);

  HistoryWarning warn_;
  HistoryNow now_;
  File file_;
  std::uint64_t size_ = 0;  // bytes of whole days in the file
  std::string day_;         // the day being added, as text
  // The file could not be written: the lines of the days still to come
  // wait in memory instead.
  bool failed_ = false;
  std::string in_memory_;
  bool warned_ = false;
  // The history could not take days that stood: they wait in the file,
  // before its "stood" line at stood_size_, and the days after go on
  // after it.
  bool held_back_ = false;
  std::uint64_t stood_size_ = 0;
};

// Finishes the file a writer left: copied into the history (what of it the
// history's tail does not show yet) when `stands`, removed in any case.
void finish_caught_up_lines(bool stands, const HistoryWarning& warn);

// Where copying `spool` into a history whose last line of the program
// "catch-up" is `last_line` (without its line end) takes up: just after
// that line when the spool holds it, else at its start.
std::size_t caught_up_resume_at(std::string_view spool, std::string_view last_line);

}  // namespace kelpday
