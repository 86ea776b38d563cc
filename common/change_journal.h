// The history journal "KELPDAY.HIJ" in the system directory: the history
// lines of a change that is being committed, written to the disk before the
// change's commit point, so that a writer killed (or a machine that lost its
// power) between the commit and the history's append loses no line, and
// writes none for a change that did not stand.
//
// It is a file of its own beside KELPDAY.HIS rather than more lines of the
// catch-up's mark in KELPDAY.RUN: every writer uses it (a run, Rotate, an
// import, kdypack and kdycvt, which know nothing of KELPDAY.RUN), it is
// written once per group commit (a part of a run) and not per day, and
// KELPDAY.RUN keeps the one meaning the catch-up gives it. This port's own
// file; the DOS programs never see it.
//
// Text lines ended by CR LF, in blocks; each block ends with
//   end TAB CHECK      CHECK: 16 hexadecimal digits, FNV-1a 64 of the
//                      block's bytes before this line
// so that a block cut by a crash (its end line missing or not matching) is
// known and passed over. The blocks:
//   part TAB PROGRAM TAB DAY TAB RECORDS TAB CHANGED TAB FAILED
//       first in the file: the writer, its day, and the totals of the parts
//       of its run already in the history;
//   made
//       before a commit: the lines it makes true, each after its witness
//         witness TAB KIND TAB DEV TAB INO TAB PATH   (PATH in hexadecimal)
//       KIND always: the line names no change (a failure, nothing to do);
//       inode: the change stood iff PATH is now the file DEV:INO (a file
//       renamed into place keeps the inode of its temporary file);
//       replaced: iff PATH is there and no longer the file DEV:INO that it
//       replaces (so the temporary's inode need not be asked for); present:
//       iff PATH, which was not there, is; absent: iff PATH is gone;
//       unknown: iff a later witness of the block that names a file holds
//       (the commit carries its steps out in order); a writer of one
//       commit may journal its totals line too, last;
//   lines TAB TIME TAB LAST TAB RECORDS TAB CHANGED TAB FAILED
//       after the commit: the history lines appended for it, exactly (TIME
//       is theirs); LAST is 1 when they end with the writer's totals line,
//       then nothing is left to do; the counts are those of the part.
// The file is replaced (temporary file, flush, rename, flush of the
// directory) when a part begins and appended to (and flushed) after that;
// once the totals line is in the history it is removed.
//
// A writer finishes a journal it finds (finish_left_journal), under the
// schedule lock and before its own work: it appends what of the last lines
// block the history's tail does not show yet, or, when the commit's lines
// never reached the history, the lines whose witness holds, then a totals
// line that says the writer was cut short (the writer's own totals line,
// when it journaled one that stood, says so in its place). Its own lines go through a lines
// block first, so finishing twice writes each line once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/history_writer.h"

namespace kelpday {

constexpr const char* kJournalFileName = "KELPDAY.HIJ";

// How a writer after a crash tells whether a change stood.
struct ChangeWitness {
  // always: the line names no change; inode: PATH is now the file DEV:INO;
  // replaced: PATH is there and is no longer the file DEV:INO (the one it
  // replaces); present: PATH is there (it was not); absent: PATH is gone;
  // unknown: a later witness of the same commit that holds vouches for it.
  enum class Kind { always, inode, absent, unknown, replaced, present };
  Kind kind = Kind::always;
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::string path;  // host path
};

// Whether the change a witness names stood, on the disk as it is now.
bool witness_holds(const ChangeWitness& w);

// A witness as a line's text ("witness TAB KIND TAB DEV TAB INO TAB PATH",
// without a line end), and back; nullopt when the text is not one.
std::string format_witness(const ChangeWitness& w);
std::optional<ChangeWitness> parse_witness(std::string_view text);

// Which changes of one commit stood, its steps' witnesses in the order they
// were carried out, each asked of `holds`: a witness that holds, and any
// but an always before a file put in place whose witness holds.
std::vector<bool> witnesses_stood(const std::vector<ChangeWitness>& commit,
                                  const std::function<bool(const ChangeWitness&)>& holds);

// What a writer counts for its totals line.
struct JournalTotals {
  std::uint64_t records = 0;
  std::uint64_t changed = 0;
  std::uint64_t failed = 0;
};

using JournaledChange = std::pair<HistoryEntry, ChangeWitness>;

// The journal of one writer's run: begin_part() ... before_commit() ...
// after_part(), once per part, then finish(). A journal that cannot be
// written is a warning ("cannot write the history: KELPDAY.HIJ: ...") and the
// lines then go to the history after the commit alone.
class ChangeJournal {
 public:
  ChangeJournal(std::string program, std::string day, HistoryWarning warn,
                HistoryNow now = history_now);
  // Before a commit point: the lines of the changes it makes, durable on
  // return. The lines' time and program are set when they are written.
  void before_commit(const std::vector<JournaledChange>& changes);
  // After the commit (of all the part's commits): its lines, appended to the
  // history and durable on return; `part` is added to the run's totals.
  void after_part(const std::vector<HistoryEntry>& lines, const JournalTotals& part);
  // The writer's totals line (its time and program are set here): into the
  // history, then the journal removed.
  void finish(const HistoryEntry& totals);
  // The writer's last lines, ending with its totals line, the same way: a
  // program that makes one commit tells its change here.
  void finish(const std::vector<HistoryEntry>& lines);
  const JournalTotals& totals() const { return totals_; }
  // The lines of this part's commit are on the disk: a writer that cannot
  // tell whether its commit stood may leave them to the next writer.
  bool journaled() const { return part_open_ && !failed_; }

 private:
  bool write_block(const std::string& block);
  void write_history(const HistoryTime& time, const std::vector<HistoryEntry>& lines);
  void warn(const std::string& message);
  // After the history took the lines of a journal that failed: the journal
  // removed, so that nobody tells them again from its witnesses.
  void drop_failed_journal();

  std::string program_;
  std::string day_;
  HistoryWarning warn_;
  HistoryNow now_;
  JournalTotals totals_;    // of the parts in the history
  bool part_open_ = false;  // the file holds this part's header
  bool on_disk_ = false;    // the file is there (or may be, after a failed append)
  bool failed_ = false;     // the journal could not be written: the history alone
  bool warned_ = false;     // a failure is told once
  // The history could not take lines: nothing more is written, and the
  // journal is left for the next writer to finish.
  bool history_failed_ = false;
};

// Lines that stand together by one witness, for before_commit: those of a
// program whose one commit is a file renamed into place.
std::vector<JournaledChange> witnessed(const std::vector<HistoryEntry>& lines,
                                       const ChangeWitness& witness);

// A block's bytes with its end line (for tests and the writers).
std::string journal_block(const std::string& body);

// Finishes a journal a writer cut short left (see above); nothing when there
// is none. Failures are told to warn.
void finish_left_journal(const HistoryWarning& warn, const HistoryNow& now = history_now);

// What finish_left_journal would append from the journal's text, with the
// history's tail as read and the witnesses asked of `holds`: the lines, in
// order, and whether the last is a totals line it made.
struct JournalFinish {
  std::string time;                 // of lines that a lines block gave
  std::vector<HistoryEntry> lines;  // not yet in the history
  bool from_witnesses = false;      // the lines were made from witnesses
};
JournalFinish plan_journal_finish(std::string_view journal, std::string_view history_tail,
                                  const std::function<bool(const ChangeWitness&)>& holds,
                                  const HistoryTime& now);

}  // namespace kelpday
