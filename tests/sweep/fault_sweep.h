// The fault sweep: one writing operation of the system, run again and again
// with call number N of one class of file calls made to fail (a transient
// error) or killed (the process ends at that call), for N = 1, 2, ... until
// the operation no longer reaches call N. After each point the invariants
// are checked:
//   - every file is its old or its new version, whole (the data file, for
//     operations that write records in place, record by record);
//   - no temporary file is left: at once after an error, after the next
//     run when the process was killed;
//   - an operation that did not complete says so: a non-zero exit status
//     and the file's name on standard error (a screen program: on screen);
//   - a failed write, flush, rename or truncate is never passed over.
// The faults come from fault_shim.c, preloaded into the program.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kelpday::testing {

// The files under a directory: relative path -> bytes. Directories are
// entries whose bytes are kDirectoryEntry.
using Tree = std::map<std::string, std::string>;
extern const char* const kDirectoryEntry;

// The schedule lock and the log are left out: the lock's bytes are the
// holder's pid, and the log only grows.
Tree snapshot(const std::filesystem::path& root);
// Makes the directory hold exactly the tree.
void restore(const std::filesystem::path& root, const Tree& tree);

// The bytes of a file; "" when it cannot be read.
std::string read_all(const std::filesystem::path& p);

// The call classes of the shim, in sweep order.
const std::vector<std::string>& fault_classes();

struct Fault {
  std::string call_class;  // empty: no fault, only counting
  long at = 0;
  std::string action;  // "EIO", "ENOSPC" or "kill"
};

// The environment words (NAME=value) that give a program the shim and the
// fault; the log is where the shim writes the calls it counted.
std::vector<std::string> fault_env(const std::filesystem::path& root, const Fault& fault,
                                   const std::filesystem::path& log, bool from_first_key);

struct RunResult {
  int status = -1;     // exit status, 128 + signal number when killed
  std::string report;  // standard error, or what the screen showed
};

// Runs a command-line program in `root` with the environment words added;
// standard error is collected.
RunResult run_in(const std::filesystem::path& root, const std::vector<std::string>& env,
                 const std::vector<std::string>& argv);

struct Operation {
  std::string name;
  // Lays out the files the operation starts from in the (empty) root.
  std::function<void(const std::filesystem::path& root)> prepare;
  // Runs the operation once in root with the given environment words.
  std::function<RunResult(const std::filesystem::path& root, const std::vector<std::string>& env)>
      run;
  // The run after a kill, when it is not the same run again (a converter
  // that keeps a schedule it finds must be told to replace it).
  std::function<RunResult(const std::filesystem::path& root)> next_run;
  // Files that the next run after a kill may leave by design (a backup).
  std::vector<std::string> kept_by_next_run;
  // Checks the files a run without faults leaves (gtest expectations).
  std::function<void(const Tree& old_tree, const Tree& new_tree)> check_new;
  // KELPDAY.DAT is written record by record in place: each record must be
  // old or new; otherwise the whole file must be.
  bool records_in_place = false;
  // A version of a file that is neither its old one nor its new one, and
  // still whole: a state the next run goes on from (a mark of a catch-up).
  std::function<bool(const std::string& path, const std::string& bytes)> whole_between;
  // After every fault point the next run, without faults, leaves exactly
  // the new versions: nothing done twice, nothing left out.
  bool next_run_completes = false;
  // ... after a kill only: a step that an error failed is a failure of its
  // record that no later run makes again (a missed day made up on the disk,
  // as a daily run that failed).
  bool failed_steps_stay = false;
  // The history holds what the runs did: after every fault point and the
  // next run, the change lines of KELPDAY.HIS, replayed over the old files,
  // give the display files the runs left (a change that stands has its
  // line, none names one that did not), no run tells a change twice, and
  // the history ends with a totals line.
  bool history_tells_changes = false;
  // The history tells the data file's change (a program that replaces
  // KELPDAY.DAT as a whole): after every fault point and the next run, the
  // lines before the next run's own (its change line and its totals) tell
  // the change once, ending with a totals line, when the new data file
  // stood after the point, and never when it did not.
  bool history_tells_data_file = false;
  // The operation's changes are none that the history tells (a change of a
  // record by the manager): no run of it, clean or next, writes KELPDAY.HIS.
  bool writes_no_history = false;
  // A screen program reports on screen and goes on: a failure need not end
  // it with a non-zero status.
  bool reports_on_screen = false;
  // Counting starts at the first key (a screen program's start-up is not
  // part of the operation).
  bool from_first_key = false;
};

// An operation laid out in `root` and run there once without faults, the
// shim counting its calls into `log`: where a fault point is chosen from.
struct CountedRun {
  std::filesystem::path root;  // scratch/root
  std::filesystem::path log;   // scratch/calls.log
  Tree old_tree;               // what the operation starts from
  RunResult clean;             // the run without faults
};
CountedRun counted_run(const Operation& op, const std::filesystem::path& scratch);

struct SweepResult {
  int points = 0;                        // fault points reached, both actions
  std::map<std::string, int> per_class;  // points of each class (both actions)
  std::vector<std::string> violations;   // "class #N action: what went wrong"
};

// The history invariant (history_tells_changes) over the files before and
// after: what breaks it, as sentences.
std::vector<std::string> history_violations(const Tree& old_tree, const Tree& after,
                                            const std::string& history);

// The invariant of history_tells_data_file over the history after the next
// run, `stood` saying whether the new data file stood after the fault point.
std::vector<std::string> data_file_history_violations(bool stood, const std::string& history);

// Whether bytes are KELPDAY.RUN as a run on `iso` leaves it whichever
// records it could not carry out: the date and the digests of the records
// it left, as many as the schedule holds. (A whole version between the old
// one and the new, for whole_between.)
bool left_by_a_run(const std::string& bytes, const std::string& iso, std::size_t records);

// Sweeps every class with both actions.
SweepResult sweep(const Operation& op, const std::filesystem::path& scratch);

}  // namespace kelpday::testing
