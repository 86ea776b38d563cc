#include "tests/sweep/fault_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "common/history_file.h"
#include "common/history_line.h"
#include "common/left_records.h"
#include "platform/directory_lock.h"
#include "tests/tools/program.h"

namespace kelpday::testing {
namespace fs = std::filesystem;

// Stands in a tree where a file's bytes would be, so directories are compared like files; no file
// under test may hold exactly this text.
const char* const kDirectoryEntry = "<directory>";

// A file that cannot be opened reads as an empty string, so a missing log parses to no calls.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// Records follow each other from offset 0 without a header, so they start at 0, 34, 68 and so on.
constexpr std::size_t kRecord = 34;
constexpr const char* kDataFile = "KELPDAY.DAT";
constexpr const char* kLockFile = "KELPDAY.LCK";
// 137, the shell's way to report death by signal 9; the shim's fallback exit after its kill uses
// the same number.
constexpr int kKilled = 128 + 9;

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A file's version in a tree; nullopt when the tree has no such file.
std::optional<std::string> version(const Tree& t, const std::string& path) {
  const auto it = t.find(path);
  if (it == t.end()) return std::nullopt;
  return it->second;
}

std::string describe(const std::optional<std::string>& v) {
  if (!v) return "absent";
  if (*v == kDirectoryEntry) return "a directory";
  return std::to_string(v->size()) + " bytes";
}

// Whether the data file is, record by record, its old or its new version.
bool records_old_or_new(const std::optional<std::string>& now,
                        const std::optional<std::string>& old_v,
                        const std::optional<std::string>& new_v) {
  if (now == old_v || now == new_v) return true;
  if (!now || !old_v || !new_v) return false;
  if (now->size() != old_v->size() && now->size() != new_v->size()) return false;
  if (now->size() % kRecord != 0) return false;
  for (std::size_t at = 0; at < now->size(); at += kRecord) {
    const std::string rec = now->substr(at, kRecord);
    const bool is_old = at < old_v->size() && old_v->substr(at, kRecord) == rec;
    const bool is_new = at < new_v->size() && new_v->substr(at, kRecord) == rec;
    if (!is_old && !is_new) return false;
  }
  return true;
}

// One line of the shim's log: "CLASS N PATH[ INJECTED...]".
struct Call {
  std::string call_class;
  long n = 0;
  std::string path;
  bool injected = false;
};

std::vector<Call> parse_log(const std::string& log) {
  std::vector<Call> calls;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Call c;
    // Words split at blanks, so paths in the tree must have none. "write 3 KELPDAY.DAT INJECTED
    // kill" gives class write, number 3 and that path; the trailing "kill" is not read, so both
    // kinds of injection set the flag.
    words >> c.call_class >> c.n >> c.path;
    std::string rest;
    words >> rest;
    c.injected = rest == "INJECTED";
    calls.push_back(c);
  }
  return calls;
}

// A name at the top of the tree has the parent "", which is also what names_for turns the root's
// "." into.
std::string parent_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The names a report of a failure on `path` may give: the file's own; for a
// temporary file or a directory, that of a file in it that the operation
// changes (the one the temporary file was to replace, the one whose rename
// the directory's flush was to keep).
std::vector<std::string> names_for(const std::string& path, const Tree& old_tree,
                                   const Tree& new_tree) {
  const bool is_dir = path == "." ||
                      version(old_tree, path) == std::optional<std::string>(kDirectoryEntry) ||
                      version(new_tree, path) == std::optional<std::string>(kDirectoryEntry);
  const bool is_temp = base_of(path).rfind(".kelpday-", 0) == 0;
  if (!is_dir && !is_temp) return {base_of(path)};
  const std::string dir = is_dir ? (path == "." ? "" : path) : parent_of(path);
  std::set<std::string> all;
  for (const Tree* t : {&old_tree, &new_tree}) {
    for (const auto& [p, bytes] : *t) all.insert(p);
  }
  std::vector<std::string> names;
  // A temporary file of the system directory may be the history journal's,
  // and a flush of it that of the catch-up's lines waiting for the history.
  if (dir.empty()) names = {"KELPDAY.HIJ"};
  if (is_dir && dir.empty()) names.push_back("KELPDAY.HIC");
  for (const std::string& p : all) {
    if (parent_of(p) == dir && version(old_tree, p) != version(new_tree, p))
      names.push_back(base_of(p));
  }
  // The history, left out of the trees, is made in the system directory
  // and flushed with it: a failed flush of that directory may be its.
  if (is_dir && dir.empty()) names.push_back("KELPDAY.HIS");
  return names;
}

bool names_one_of(const std::string& report, const std::vector<std::string>& names) {
  // Both sides are put in upper case, so a report that says "kelpday.dat" counts as well.
  const std::string r = upper(report);
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return r.find(upper(n)) != std::string::npos; });
}

// Files of `now` that are neither in the old nor in the new tree.
std::vector<std::string> left_over(const Tree& now, const Tree& old_tree, const Tree& new_tree) {
  std::vector<std::string> extra;
  for (const auto& [p, bytes] : now) {
    if (!old_tree.count(p) && !new_tree.count(p)) extra.push_back(p);
  }
  return extra;
}

// The transient error of a class: the disk is full for what takes space.
std::string transient_for(const std::string& call_class) {
  return call_class == "write" || call_class == "truncate" ? "ENOSPC" : "EIO";
}

// The invariants after one fault point; each broken one is appended.
class PointCheck {
 public:
  // Everything but the label is held by reference, so the operation, both trees and the list must
  // outlive the check.
  PointCheck(const Operation& op, const Tree& old_tree, const Tree& new_tree, std::string label,
             std::vector<std::string>& out)
      : op_(op), old_(old_tree), new_(new_tree), label_(std::move(label)), out_(out) {}

  void files_old_or_new(const Tree& now, bool temp_files_allowed) {
    std::set<std::string> all;
    for (const Tree* t : {&old_, &new_, &now}) {
      for (const auto& [p, bytes] : *t) all.insert(p);
    }
    for (const std::string& p : all) {
      const auto v = version(now, p);
      const auto o = version(old_, p);
      const auto n = version(new_, p);
      if (!o && !n) {
        if (!temp_files_allowed) fail("left " + p + " behind");
        continue;
      }
      const bool ok = (op_.records_in_place && p == kDataFile ? records_old_or_new(v, o, n)
                                                              : (v == o || v == n)) ||
                      (v && op_.whole_between && op_.whole_between(p, *v));
      if (!ok)
        fail(p + " is neither its old version (" + describe(o) + ") nor its new one (" +
             describe(n) + "): " + describe(v));
    }
  }

  // The tree the next run left is the new one.
  void is_new(const Tree& after) {
    // Giving the new tree twice makes a file that the operation deletes count as left over; with
    // the old tree in its place it would be excused.
    for (const std::string& p : left_over(after, new_, new_)) fail("the next run leaves " + p);
    for (const auto& [p, bytes] : new_) {
      const auto v = version(after, p);
      if (v != bytes) fail("after the next run " + p + " is not its new version: " + describe(v));
    }
  }

  // The history invariant after the next run; its journal is gone.
  void history(const Tree& after, const fs::path& root) {
    for (const std::string& v : history_violations(old_, after, read_all(root / "KELPDAY.HIS")))
      fail(v);
    if (fs::exists(root / "KELPDAY.HIJ")) fail("the next run leaves KELPDAY.HIJ");
    if (fs::exists(root / "KELPDAY.HIC")) fail("the next run leaves KELPDAY.HIC");
  }

  // The data file's change in the history after the next run, as the
  // point left the data file; its journal is gone.
  void data_file_history(const Tree& now, const fs::path& root) {
    const bool stood = version(old_, kDataFile) != version(new_, kDataFile) &&
                       version(now, kDataFile) == version(new_, kDataFile);
    for (const std::string& v : data_file_history_violations(stood, read_all(root / "KELPDAY.HIS")))
      fail(v);
    if (fs::exists(root / "KELPDAY.HIJ")) fail("the next run leaves KELPDAY.HIJ");
  }

  // A run of an operation that writes no history left none.
  void no_history(const fs::path& root) {
    if (op_.writes_no_history && fs::exists(root / "KELPDAY.HIS"))
      fail("the next run writes KELPDAY.HIS");
  }

  void fail(const std::string& what) { out_.push_back(label_ + ": " + what); }

 private:
  const Operation& op_;
  const Tree& old_;
  const Tree& new_;
  std::string label_;
  std::vector<std::string>& out_;
};

}  // namespace

Tree snapshot(const fs::path& root) {
  Tree t;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    // The log and the history tell of a run; a run never fails on them.
    // The history's journal, and the catch-up's lines waiting for the
    // history, are checked with the history.
    if (rel == kLockFile || rel == "KELPDAY.LOG" || rel == "KELPDAY.HIS" || rel == "KELPDAY.HIJ" ||
        rel == "KELPDAY.HIC") {
      continue;
    }
    // The directories' lock files hold only their holder's id.
    if (e.path().filename() == kDirectoryLockFileName) continue;
    t[rel] = e.is_directory() ? std::string(kDirectoryEntry) : read_all(e.path());
  }
  return t;
}

// Clears everything, including the lock and log files that snapshots omit, so nothing of a killed
// run reaches the next point. Only names and contents come back, not permissions or times.
void restore(const fs::path& root, const Tree& tree) {
  fs::remove_all(root);
  fs::create_directories(root);
  for (const auto& [rel, bytes] : tree) {
    const fs::path p = root / rel;
    if (bytes == kDirectoryEntry) {
      fs::create_directories(p);
    } else {
      fs::create_directories(p.parent_path());
      // The temporary stream is closed at the end of the statement, so the bytes are written
      // before the program starts.
      std::ofstream(p, std::ios::binary) << bytes;
    }
  }
}

const std::vector<std::string>& fault_classes() {
  // These must match the shim's own class names. With an unknown name the shim only counts, and
  // the sweep would end that class at its first run without testing anything.
  static const std::vector<std::string> classes = {"open",   "read",   "write",    "sync",
                                                   "rename", "unlink", "truncate", "close"};
  return classes;
}

std::vector<std::string> fault_env(const fs::path& root, const Fault& fault, const fs::path& log,
                                   bool from_first_key) {
  std::vector<std::string> env = {
      std::string("LD_PRELOAD=") + KELPDAY_FAULT_SHIM,
      "KELPDAY_FAULT_ROOT=" + fs::canonical(root).string(),
      "KELPDAY_FAULT_LOG=" + log.string(),
  };
  // A sanitizer's runtime wants to be the first library; the shim must be
  // first to see the program's calls before the sanitizer's interceptors.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back(std::string("ASAN_OPTIONS=") +
                (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "") +
                "verify_asan_link_order=0:detect_leaks=0");
  if (!fault.call_class.empty()) {
    env.push_back("KELPDAY_FAULT_CLASS=" + fault.call_class);
    env.push_back("KELPDAY_FAULT_AT=" + std::to_string(fault.at));
    env.push_back("KELPDAY_FAULT_ACTION=" + fault.action);
  }
  if (from_first_key) env.push_back("KELPDAY_FAULT_FROM_KEY=1");
  return env;
}

RunResult run_in(const fs::path& root, const std::vector<std::string>& env,
                 const std::vector<std::string>& argv) {
  const fs::path err = root.parent_path() / "stderr.txt";
  std::vector<std::string> cmd = {
      "sh", "-c",
      "cd " + shell_quote(root.string()) + " && exec env \"$@\" 2>" + shell_quote(err.string()),
      "sh"};
  cmd.insert(cmd.end(), env.begin(), env.end());
  cmd.insert(cmd.end(), argv.begin(), argv.end());
  const Outcome o = run_program(cmd);
  return {o.status, read_all(err)};
}

std::vector<std::string> history_violations(const Tree& old_tree, const Tree& after,
                                            const std::string& history) {
  std::vector<std::string> out;
  const auto tree_path = [](std::string dos) {
    std::replace(dos.begin(), dos.end(), '\\', '/');
    return dos;
  };
  const auto display = [](const std::string& p) {
    return p.rfind("DISP/", 0) == 0 || p.rfind("KDAT/", 0) == 0;
  };
  Tree model;
  for (const auto& [p, bytes] : old_tree) {
    if (display(p) && bytes != kDirectoryEntry) model[p] = bytes;
  }
  std::set<std::string> told;  // change lines of the run being read, without their time
  bool ends_with_total = false;
  std::istringstream in(history);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::optional<HistoryEntry> e = parse_history_line(line);
    if (!e) {
      out.push_back("the history holds a line out of its format: " + line);
      continue;
    }
    ends_with_total = e->type == HistoryType::total;
    if (ends_with_total) {
      told.clear();
      continue;
    }
    if (e->result != "ok") continue;
    if (!told.insert(line.substr(line.find('\t'))).second)
      out.push_back("a run tells a change twice: " + line);
    const std::string from = tree_path(e->from), to = tree_path(e->to);
    if (e->action == "delete") {
      if (!model.erase(to)) out.push_back("the history removes a file that is not there: " + line);
    } else if (e->action == "move" || e->action == "rotate" || e->action == "copy") {
      const auto src = model.find(from);
      if (src == model.end()) {
        out.push_back("the history takes a file that is not there: " + line);
        continue;
      }
      const std::string bytes = src->second;
      if (e->action == "move") model.erase(src);
      model[to] = bytes;
    }
  }
  if (!ends_with_total) out.push_back("the history does not end with a totals line");
  std::set<std::string> all;
  for (const Tree* t : {static_cast<const Tree*>(&model), &after}) {
    for (const auto& [p, bytes] : *t) {
      if (display(p) && bytes != kDirectoryEntry) all.insert(p);
    }
  }
  for (const std::string& p : all) {
    if (version(model, p) != version(after, p)) {
      out.push_back("the history does not tell what " + p + " is: it says " +
                    describe(version(model, p)) + ", it is " + describe(version(after, p)));
    }
  }
  return out;
}

std::vector<std::string> data_file_history_violations(bool stood, const std::string& history) {
  std::vector<std::string> out;
  // The runs of the history: lines up to and with a totals line each.
  std::vector<std::vector<HistoryEntry>> runs(1);
  std::istringstream in(history);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::optional<HistoryEntry> e = parse_history_line(line);
    if (!e) {
      out.push_back("the history holds a line out of its format: " + line);
      continue;
    }
    const bool total = e->type == HistoryType::total;
    runs.back().push_back(std::move(*e));
    if (total) runs.emplace_back();
  }
  if (!runs.back().empty()) out.push_back("the history does not end with a totals line");
  runs.pop_back();
  const auto changes = [](const std::vector<HistoryEntry>& run) {
    int n = 0;
    for (const HistoryEntry& e : run)
      n += e.type == HistoryType::change && e.result == "ok" && e.to == kDataFile;
    return n;
  };
  if (runs.empty() || runs.back().size() != 2 || changes(runs.back()) != 1) {
    out.push_back("the next run does not end the history with its change and its totals");
    return out;
  }
  runs.pop_back();
  int told = 0;
  for (const auto& run : runs) told += changes(run);
  if (runs.size() > 1) {
    out.push_back("the run at the fault point has " + std::to_string(runs.size()) +
                  " totals lines");
  }
  if (stood && (told != 1 || runs.empty())) {
    out.push_back("the new data file stood, and the history tells it " + std::to_string(told) +
                  " times");
  }
  if (!stood && told != 0)
    out.push_back("the history tells a change of the data file that did not stand");
  return out;
}

bool left_by_a_run(const std::string& bytes, const std::string& iso, std::size_t records) {
  const std::string date = iso + "\r\n";
  if (bytes.rfind(date, 0) != 0 || !bytes.ends_with("\r\n")) return false;
  const std::optional<LeftRecords> left =
      parse_left_line(std::string_view(bytes).substr(date.size(), bytes.size() - date.size() - 2));
  return left && left->date == iso && left->digests.size() == records;
}

CountedRun counted_run(const Operation& op, const fs::path& scratch) {
  CountedRun counted{scratch / "root", scratch / "calls.log", {}, {}};
  fs::create_directories(counted.root);
  op.prepare(counted.root);
  counted.old_tree = snapshot(counted.root);
  fs::remove(counted.log);
  counted.clean = op.run(counted.root, fault_env(counted.root, {}, counted.log, op.from_first_key));
  return counted;
}

SweepResult sweep(const Operation& op, const fs::path& scratch) {
  SweepResult result;
  // The run without faults gives the new versions.
  const auto [root, log, old_tree, clean] = counted_run(op, scratch);
  EXPECT_EQ(clean.status, 0) << op.name << ": " << clean.report;
  const Tree new_tree = snapshot(root);
  op.check_new(old_tree, new_tree);
  if (op.history_tells_changes) {
    for (const std::string& v :
         history_violations(old_tree, new_tree, read_all(root / "KELPDAY.HIS"))) {
      ADD_FAILURE() << op.name << " without faults: " << v;
    }
  }
  if (op.writes_no_history && fs::exists(root / "KELPDAY.HIS")) {
    ADD_FAILURE() << op.name << " without faults writes KELPDAY.HIS";
  }
  if (op.history_tells_data_file) {
    // The clean run's lines alone: the next run's, with nothing before them.
    for (const std::string& v :
         data_file_history_violations(false, read_all(root / "KELPDAY.HIS"))) {
      ADD_FAILURE() << op.name << " without faults: " << v;
    }
  }
  if (::testing::Test::HasFailure()) return result;

  for (const std::string& call_class : fault_classes()) {
    for (const std::string& action : {transient_for(call_class), std::string("kill")}) {
      for (long at = 1;; ++at) {
        if (at > 500) {
          ADD_FAILURE() << op.name << ": " << call_class << " calls do not end";
          break;
        }
        restore(root, old_tree);
        fs::remove(log);
        const RunResult r =
            op.run(root, fault_env(root, {call_class, at, action}, log, op.from_first_key));
        const Tree now = snapshot(root);
        const std::vector<Call> calls = parse_log(read_all(log));
        const auto hit =
            std::find_if(calls.begin(), calls.end(), [](const Call& c) { return c.injected; });
        const std::string label = call_class + " #" + std::to_string(at) + " " + action;
        if (hit == calls.end()) {
          // Fewer calls than that: the run must be the clean one.
          if (r.status != 0 || now != new_tree) {
            result.violations.push_back(
                label + ": not reached, yet the run differs from the clean one (status " +
                std::to_string(r.status) + "): " + r.report);
          }
          break;
        }
        ++result.points;
        ++result.per_class[call_class];
        PointCheck check(op, old_tree, new_tree, label + " on " + hit->path, result.violations);
        const std::vector<std::string> names = names_for(hit->path, old_tree, new_tree);
        // A failure before anything changed (a directory that cannot be
        // locked) may name the directory itself.
        const bool untouched_dir =
            now == old_tree && hit->path != "." &&
            version(old_tree, hit->path) == std::optional<std::string>(kDirectoryEntry);
        const bool named = names_one_of(r.report, names) ||
                           (untouched_dir && names_one_of(r.report, {base_of(hit->path)}));
        if (action == "kill") {
          if (r.status != kKilled) check.fail("not killed: status " + std::to_string(r.status));
          check.files_old_or_new(now, true);
          // The next run, without a fault, finishes the work and leaves no
          // temporary file.
          const RunResult again = op.next_run ? op.next_run(root) : op.run(root, {});
          const Tree after = snapshot(root);
          if (again.status != 0) check.fail("the next run fails: " + again.report);
          for (const std::string& p : left_over(after, old_tree, new_tree)) {
            const auto& kept = op.kept_by_next_run;
            if (std::find(kept.begin(), kept.end(), p) == kept.end()) {
              check.fail("left " + p + " behind after the next run");
            }
          }
          const auto data = version(after, kDataFile);
          if (data && data->size() % kRecord != 0) check.fail("the data file has a broken record");
          if (op.next_run_completes) check.is_new(after);
          check.no_history(root);
          if (op.history_tells_changes) check.history(after, root);
          if (op.history_tells_data_file) check.data_file_history(now, root);
          continue;
        }
        check.files_old_or_new(now, false);
        const bool complete = now == new_tree;
        // A close loses data only when a write on the file has not been
        // flushed yet.
        bool unflushed = false;
        for (auto c = calls.begin(); c != hit; ++c) {
          if (c->path != hit->path) continue;
          if (c->call_class == "write") unflushed = true;
          if (c->call_class == "sync") unflushed = false;
        }
        const bool must_tell =
            hit->path != kLockFile && fs::path(hit->path).filename() != kDirectoryLockFileName &&
            (call_class == "write" || call_class == "sync" || call_class == "truncate" ||
             call_class == "rename" || (call_class == "close" && unflushed));
        // A signal, not an exit status (255 is kdypack's own).
        if (r.status > 128 && r.status < 128 + 65)
          check.fail("crashed: status " + std::to_string(r.status));
        if (!complete && r.status == 0 && !op.reports_on_screen) {
          check.fail("did not complete, yet ended with status 0: " + r.report);
        } else if ((!complete || must_tell || r.status != 0) && !named) {
          check.fail(std::string(complete ? "a failed call" : "did not complete and") +
                     " said nothing that names " + ::testing::PrintToString(names) + " (status " +
                     std::to_string(r.status) + "): " + r.report);
        }
        if (op.next_run_completes || op.history_tells_changes || op.history_tells_data_file) {
          const RunResult again = op.next_run ? op.next_run(root) : op.run(root, {});
          if (again.status != 0) check.fail("the next run fails: " + again.report);
          const Tree after = snapshot(root);
          if (op.next_run_completes && !op.failed_steps_stay) check.is_new(after);
          check.no_history(root);
          if (op.history_tells_changes) check.history(after, root);
          if (op.history_tells_data_file) check.data_file_history(now, root);
        }
      }
    }
  }
  return result;
}

}  // namespace kelpday::testing
