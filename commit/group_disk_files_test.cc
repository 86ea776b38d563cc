// Runs in one group commit (GroupDiskFiles and execute_plan_grouped) against
// the reference run step by step (DiskFiles and execute_plan): the same
// outcomes, record by record and step by step, and the same files, for
// random schedules that meet missing, read-only, ambiguous and misplaced
// files, with failures of the commit injected; and what a group commit does
// where the two cannot agree.
#include "commit/group_disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "commit/file_system_sync.h"
#include "platform/file_operations.h"
#include "steps/calendar.h"
#include "tests/reference/bbs_fixture.h"

namespace kelpday::testing {
namespace {

namespace fs = std::filesystem;

const CivilDate kFirst = make_date(2027, 1, 1);
const CivilDate kChristmas = make_date(2027, 12, 25);

std::string describe(const RecordPlan& p, const RecordOutcome& o) {
  std::string text = "#" + std::to_string(p.index) + " " + action_name(p.action) +
                     (o.failed ? " fails: " + o.reason : "");
  for (const Step& s : o.steps) {
    text += " | " + std::to_string(static_cast<int>(s.kind)) + "/" +
            std::to_string(static_cast<int>(s.result)) + " " + s.target + " " +
            std::to_string(s.bytes);
  }
  return text;
}

std::vector<std::string> describe(const RunPlan& plan, const RunOutcome& out) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < out.records.size(); ++i)
    lines.push_back(describe(plan.due[i], out.records[i]));
  lines.push_back(out.stopped ? "stopped" : "ran to the end");
  return lines;
}

// The step of a run made to fail as a failed commit would fail it, without
// being carried out: a copy's flush or rename, a move's rename, a removal.
struct LateFault {
  std::size_t record = 0;  // position in the plan
  std::size_t step = 0;
  StepKind kind = StepKind::copy;
  std::string name;       // the DOS name the commit call is for
  int occurrence = 0;     // that name's calls of this kind before it
  bool on_flush = false;  // a copy: its flush fails, not its rename
};

std::string fault_reason(const std::string& name) { return IoFailure{name, EIO, {}}.message(); }

// Step by step, the step of a LateFault failed.
class FailingStep : public FileActions, public RunObserver {
 public:
  FailingStep(FileActions& inner, const LateFault& fault) : inner_(inner), fault_(fault) {}
  void record(const RecordPlan&) override {
    ++record_;
    step_ = 0;
  }
  void carry_out(Step& s) override {
    if (record_ == fault_.record && step_++ == fault_.step) {
      // A copy fails after its bytes are written.
      if (s.kind == StepKind::copy) s.bytes = file_size(s.source).value_or(0);
      s.result = StepResult::failed;
      s.reason = fault_reason(fault_.name);
      return;
    }
    inner_.carry_out(s);
  }

 private:
  FileActions& inner_;
  LateFault fault_;
  std::size_t record_ = static_cast<std::size_t>(-1);
  std::size_t step_ = 0;
};

// In a group commit, the call of a LateFault failed. A file's flush fails
// its file system's flush too, which then flushes its files one by one.
CommitFault commit_fault(const LateFault& f) {
  const CommitCall call = f.kind == StepKind::copy
                              ? (f.on_flush ? CommitCall::flush : CommitCall::install)
                          : f.kind == StepKind::move ? CommitCall::rename
                                                     : CommitCall::remove;
  auto seen = std::make_shared<int>(0);
  return [f, call, seen](CommitCall c, const std::string& name) {
    if (f.on_flush && c == CommitCall::flush_file_system) return EIO;
    if (c != call || name != f.name) return 0;
    return (*seen)++ == f.occurrence ? EIO : 0;
  };
}

// The name a step's commit call is told under.
std::string commit_name(const Step& s) { return s.kind == StepKind::move ? s.source : s.target; }

class GroupRun : public ScratchBbs {
 protected:
  // Every entry under the scratch directory: kind, mode and bytes.
  std::map<std::string, std::string> entries() const {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      const std::string rel = fs::relative(e.path(), dir_.path());
      struct stat st;
      ::lstat(e.path().c_str(), &st);
      std::string what = std::to_string(st.st_mode) + " ";
      if (S_ISREG(st.st_mode)) what += dir_.read(rel).value_or("?");
      if (S_ISLNK(st.st_mode)) what += fs::read_symlink(e.path()).string();
      all[rel] = what;
    }
    return all;
  }
  void restore(const std::map<std::string, std::string>& entries_before) {
    fs::remove_all(dir_.at("DISP"));
    fs::remove_all(dir_.at("KDAT"));
    fs::remove(dir_.at(kDataFileName));
    for (const auto& [rel, what] : entries_before) {
      const std::size_t space = what.find(' ');
      const auto mode = static_cast<mode_t>(std::stoul(what.substr(0, space)));
      const std::string body = what.substr(space + 1);
      const std::string at = dir_.at(rel);
      if (S_ISDIR(mode)) fs::create_directories(at);
      if (S_ISREG(mode)) dir_.write(rel, body);
      if (S_ISFIFO(mode)) ::mkfifo(at.c_str(), 0644);
      if (S_ISLNK(mode)) fs::create_symlink(body, at);
      if (!S_ISLNK(mode)) ::chmod(at.c_str(), mode & 07777);
    }
  }

  // A random schedule over few names, so that records share display and
  // prepared files, in a BBS that has some of everything a run can meet:
  // missing alternatives and prepared files, names in lower case, a
  // read-only display file, a directory and a dangling link where display
  // files go, two display files whose names differ only in case, a FIFO as
  // a prepared file, a name that cannot name a file.
  void lay_out(unsigned seed, bool one_directory) {
    fs::remove_all(dir_.at("DISP"));
    fs::remove_all(dir_.at("KDAT"));
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    settings_ = one_directory ? RunSettings{"DISP\\", "disp\\"} : RunSettings{"DISP\\", "KDAT\\"};
    const std::string data_dir = one_directory ? "DISP/" : "KDAT/";
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return testing::pick(rng, n); };
    std::vector<ScheduleRecord> records = random_records(rng, 40);
    for (ScheduleRecord& r : records) {
      if (r.kind != 1) r.last_run_or_month = 1;  // dated in the days run
      if (pick(30) == 0) set_name_text(r.display_name, "BAD.NAME");
    }
    write_records(records);
    for (const char* s : kSourceNames) {
      for (const char* ext :
           {".C0", ".C1", ".C2", ".C3", ".B0", ".B1", ".B2", ".B3", ".CLR", ".BBS"}) {
        if (pick(5) == 0) continue;
        std::string name = std::string(s) + ext;
        if (pick(6) == 0) name = folded_name(name);
        dir_.write(data_dir + name, name + "#" + std::to_string(pick(1000)));
      }
    }
    for (const char* d : kDisplayNames) {
      for (const char* ext : {".CLR", ".BBS"}) {
        if (pick(2) == 0) continue;
        std::string name = std::string(d) + ext;
        if (pick(4) == 0) name = folded_name(name);
        if (!dir_.exists("DISP/" + name)) dir_.write("DISP/" + name, "old " + name);
      }
    }
    fs::remove(dir_.at("DISP/INFO.BBS"));
    fs::remove(dir_.at("DISP/info.bbs"));
    dir_.write("DISP/INFO.BBS", "read-only info");
    ::chmod(dir_.at("DISP/INFO.BBS").c_str(), 0444);
    for (const char* name : {"SALE.CLR", "sale.clr"})
      fs::remove(dir_.at(std::string("DISP/") + name));
    dir_.mkdir("DISP/SALE.CLR");
    for (const char* name : {"BULL.BBS", "bull.bbs"})
      fs::remove(dir_.at(std::string("DISP/") + name));
    dir_.write("DISP/bull.bbs", "one bull");
    dir_.write("DISP/Bull.bbs", "another bull");
    for (const char* name : {"MENU.CLR", "menu.clr"})
      fs::remove(dir_.at(std::string("DISP/") + name));
    fs::create_symlink("nowhere", dir_.at("DISP/MENU.CLR"));
    for (const char* name : {"LOGO.C1", "logo.c1"}) fs::remove(dir_.at(data_dir + name));
    ::mkfifo(dir_.at(data_dir + "LOGO.C1").c_str(), 0644);
  }
};

struct Variant {
  const char* what;
  bool one_directory;
  std::size_t max_open;
  bool late_fault;
};

TEST_F(GroupRun, AgreesWithARunStepByStep) {
  const Variant variants[] = {
      {"one commit", false, 0, false},
      {"display and data directory one", true, 0, false},
      {"two temporary files at a time", false, 2, false},
      {"one directory, a temporary file at a time", true, 1, false},
      {"a commit that fails", false, 0, true},
      {"a commit that fails, two files at a time", false, 2, true},
      {"a commit that fails in one directory", true, 3, true},
  };
  constexpr long kDays = 24;
  for (const Variant& v : variants) {
    for (unsigned seed : {7u, 2027u}) {
      SCOPED_TRACE(std::string(v.what) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed * 31 + 1);
      lay_out(seed, v.one_directory);
      std::size_t failures = 0, late = 0;
      for (long day = 0; day < kDays; ++day) {
        const CivilDate date = add_days(kFirst, day);
        SCOPED_TRACE(iso_date(date));
        const auto before = entries();
        std::optional<LateFault> fault;
        if (v.late_fault) {
          // A step that a clean group commit carries out, failed at its commit.
          RunPlan plan;
          const RunOutcome clean = on_schedule(date, [&](const RunPlan& p, RecordStore& store) {
            plan = p;
            GroupDiskFiles files;
            return execute_plan_grouped(p, files, store);
          });
          std::vector<LateFault> candidates;
          std::map<std::pair<int, std::string>, int> calls;
          for (std::size_t r = 0; r < clean.records.size(); ++r) {
            for (std::size_t k = 0; k < clean.records[r].steps.size(); ++k) {
              const Step& s = clean.records[r].steps[k];
              if (s.kind == StepKind::write_record || s.result != StepResult::done) continue;
              const std::string name = commit_name(s);
              const bool on_flush = s.kind == StepKind::copy && rng() % 2 == 0;
              LateFault f{r, k, s.kind, name, 0, on_flush};
              f.occurrence = calls[{static_cast<int>(s.kind) * 2 + on_flush, name}];
              // A copy makes both calls; the other kinds one.
              if (s.kind == StepKind::copy) {
                calls[{static_cast<int>(s.kind) * 2, name}]++;
                calls[{static_cast<int>(s.kind) * 2 + 1, name}]++;
              } else {
                calls[{static_cast<int>(s.kind) * 2, name}]++;
              }
              candidates.push_back(f);
            }
          }
          restore(before);
          if (!candidates.empty()) fault = candidates[rng() % candidates.size()];
        }

        std::vector<std::string> step_by_step;
        on_schedule(date, [&](const RunPlan& plan, RecordStore& store) {
          DiskFiles disk;
          LateFault none;
          none.record = static_cast<std::size_t>(-1);
          FailingStep failing(disk, fault.value_or(none));
          const RunOutcome out = execute_plan(plan, failing, store, &failing);
          step_by_step = describe(plan, out);
          for (const RecordOutcome& r : out.records) failures += r.failed;
          return out;
        });
        const auto after_step_by_step = entries();
        restore(before);

        std::vector<std::string> grouped;
        on_schedule(date, [&](const RunPlan& plan, RecordStore& store) {
          GroupOptions group{.max_open = v.max_open, .fault = {}};
          if (fault) group.fault = commit_fault(*fault);
          GroupDiskFiles files(std::move(group));
          const RunOutcome out = execute_plan_grouped(plan, files, store);
          grouped = describe(plan, out);
          return out;
        });
        EXPECT_EQ(grouped, step_by_step);
        EXPECT_EQ(entries(), after_step_by_step);
        late += fault.has_value();
        if (::testing::Test::HasFailure()) return;
      }
      EXPECT_GT(failures, 0u);  // the schedule meets its hazards
      // Days with a failed commit.
      if (v.late_fault) {
        EXPECT_GT(late, kDays / 3);
      }
    }
  }
}

// Until the commit, the display files are as they were; then all at once.
TEST_F(GroupRun, StagedStepsChangeNothingUntilTheCommit) {
  dir_.write("KDAT/WELC.C0", "new welcome");
  dir_.write("DISP/WELCOME.CLR", "old welcome");
  dir_.write("KDAT/XMAS.BBS", "new xmas");
  dir_.write("DISP/OLD.BBS", "old");
  GroupDiskFiles files;
  Step steps[] = {step_of({StepKind::copy, "KDAT\\WELC.C0", "DISP\\WELCOME.CLR"}),
                  step_of({StepKind::move, "KDAT\\XMAS.BBS", "DISP\\XMAS.BBS"}),
                  step_of({StepKind::remove, "", "DISP\\OLD.BBS"}),
                  step_of({StepKind::copy, "DISP\\XMAS.BBS", "DISP\\COPY.BBS"})};
  const auto before = tree();
  for (Step& s : steps) {
    files.carry_out(s);
    EXPECT_EQ(s.result, StepResult::done) << s.target << ": " << s.reason;
  }
  std::size_t temporaries = 0;
  for (const auto& [name, bytes] : tree()) {
    if (name.rfind("DISP/.kelpday-", 0) == 0) {
      ++temporaries;
    } else {
      EXPECT_EQ(before.at(name), bytes) << name;
    }
  }
  EXPECT_EQ(temporaries, 2u);
  // What tells a writer after a crash that each step was made: none holds
  // before the commit, each after it; a copy over a file is told by the
  // file it replaces, so the temporary is not looked at again.
  using K = ChangeWitness::Kind;
  const K kinds[] = {K::replaced, K::inode, K::absent, K::present};
  std::vector<ChangeWitness> witnesses;
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    witnesses.push_back(files.witness(i));
    EXPECT_EQ(witnesses[i].kind, kinds[i]) << i;
    EXPECT_FALSE(witness_holds(witnesses[i])) << i;
  }
  const StagedFileActions::Commit c = files.commit();
  EXPECT_FALSE(c.failed_at);
  EXPECT_TRUE(c.unflushed.empty());
  for (std::size_t i = 0; i < witnesses.size(); ++i) EXPECT_TRUE(witness_holds(witnesses[i])) << i;
  const std::map<std::string, std::string> after = {{"DISP/WELCOME.CLR", "new welcome"},
                                                    {"DISP/XMAS.BBS", "new xmas"},
                                                    {"DISP/COPY.BBS", "new xmas"},
                                                    {"KDAT/WELC.C0", "new welcome"}};
  EXPECT_EQ(tree(), after);
}

// Every display file keeps its mode (and, as root, its owner and group),
// whatever the files staged before it in the directory had, also under a
// umask that takes bits from it, and a new one gets a new file's mode. Each case: a display file,
// its mode, its owner.
TEST_F(GroupRun, EachDisplayFileKeepsItsOwnerAndModeAmongOthers) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    mode_t mode;  // 0: no display file yet
    uid_t owner;
  };
  const Case cases[] = {{"A.BBS", 0644, 0},     {"B.BBS", 0644, 0}, {"C.BBS", 0640, 0},
                        {"D.BBS", 0644, 65534}, {"E.BBS", 0644, 0}, {"F.BBS", 0600, 0},
                        {"G.BBS", 0664, 65534}, {"H.BBS", 0, 0},    {"I.BBS", 0644, 0}};
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const mode_t saved = ::umask(mask);
    GroupDiskFiles files;
    std::vector<Step> steps;
    for (const Case& c : cases) {
      const std::string at = std::string("DISP/") + c.name;
      dir_.write(std::string("KDAT/") + c.name, c.name);
      if (c.mode == 0) continue;
      dir_.write(at, "old");
      ASSERT_EQ(::chmod(dir_.at(at).c_str(), c.mode), 0);
      if (root) {
        ASSERT_EQ(::chown(dir_.at(at).c_str(), c.owner, c.owner), 0);
      }
    }
    for (const Case& c : cases) {
      steps.push_back(step_of(
          {StepKind::copy, std::string("KDAT\\") + c.name, std::string("DISP\\") + c.name}));
      files.carry_out(steps.back());
      EXPECT_EQ(steps.back().result, StepResult::done) << c.name << ": " << steps.back().reason;
    }
    EXPECT_FALSE(files.commit().failed_at);
    ::umask(saved);
    for (const Case& c : cases) {
      struct stat st;
      ASSERT_EQ(::stat(dir_.at(std::string("DISP/") + c.name).c_str(), &st), 0) << c.name;
      // The umask of a new file is the process's, read once.
      EXPECT_EQ(st.st_mode & 07777, c.mode != 0 ? c.mode : new_file_mode()) << c.name;
      if (root) {
        EXPECT_EQ(st.st_uid, c.owner) << c.name;
        EXPECT_EQ(st.st_gid, c.owner) << c.name;
      }
      EXPECT_EQ(dir_.read(std::string("DISP/") + c.name), c.name);
      fs::remove(dir_.at(std::string("DISP/") + c.name));
    }
  }
}

// The files of a group commit, with the temporary files in DISP counted
// before each commit.
class CountedCommits : public StagedFileActions {
 public:
  explicit CountedCommits(GroupOptions options) : inner_(std::move(options)) {}
  void carry_out(Step& step) override { inner_.carry_out(step); }
  bool wants_commit() const override { return inner_.wants_commit(); }
  const std::string& room_failure() const override { return inner_.room_failure(); }
  Commit commit() override {
    std::size_t temporaries = 0;
    for (const auto& e : fs::directory_iterator("DISP")) {
      temporaries += e.path().filename().string().rfind(".kelpday-", 0) == 0;
    }
    temporaries_at_commit.push_back(temporaries);
    return inner_.commit();
  }
  void abandon() override { inner_.abandon(); }

  std::vector<std::size_t> temporaries_at_commit;

 private:
  GroupDiskFiles inner_;
};

// A cap on the temporary files open at once is met exactly: as many as it
// allows are staged before each commit of part of the run, never more.
TEST_F(GroupRun, TheCapOnOpenTemporaryFilesHoldsExactly) {
  struct Case {
    std::size_t cap;
    std::vector<std::size_t> temporaries_at_commit;
  };
  const Case cases[] = {{1, {1, 1, 1, 1, 1}}, {2, {2, 2, 1}}, {5, {5}}, {0, {5}}};
  const char* const names[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE"};
  for (const Case& c : cases) {
    SCOPED_TRACE("cap " + std::to_string(c.cap));
    std::vector<ScheduleRecord> records;
    for (const char* name : names) {
      records.push_back(rotation(name, name, 3, 0, 1));
      prepare_alternatives(name, 1);
    }
    write_records(records);
    CountedCommits files(GroupOptions{.max_open = c.cap, .fault = {}});
    const RunOutcome out = on_schedule(kFirst, [&](const RunPlan& plan, RecordStore& store) {
      return execute_plan_grouped(plan, files, store);
    });
    EXPECT_EQ(out.failures, 0u);
    EXPECT_TRUE(out.warnings.empty());
    EXPECT_EQ(files.temporaries_at_commit, c.temporaries_at_commit);
    for (const char* name : names) {
      EXPECT_EQ(dir_.read(std::string("DISP/") + name + ".BBS"), std::string(name) + ".B0");
    }
    for (const ScheduleRecord& r : stored()) EXPECT_EQ(r.next_index, 1);
    fs::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
  }
}

// A stop asked while a group is staged abandons that group: the steps
// committed before stay, their records written back; a record with only
// some of its steps in place fails and is not written back; no temporary
// file is left. Stop checks are counted: one before each step is staged
// and one before each commit of what is staged.
TEST_F(GroupRun, AStopAbandonsTheGroupStagedAndKeepsWhatWasCommitted) {
  struct Case {
    std::size_t cap;         // temporary files at once
    std::uint16_t bbs_only;  // 1: one step a record; 0: two (.BBS and .CLR)
    int stop_at;             // the stop check that finds the stop asked
    std::size_t in_place;    // steps committed, in plan order
  };
  const Case cases[] = {
      {2, 1, 1, 0}, {2, 1, 4, 0}, {2, 1, 5, 2}, {2, 1, 7, 2}, {2, 1, 8, 4},
      {2, 1, 9, 5}, {1, 0, 3, 0}, {1, 0, 4, 1}, {1, 0, 6, 2}, {1, 0, 8, 3},
      {1, 0, 9, 4}, {0, 1, 6, 0}, {0, 1, 7, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cap " + std::to_string(c.cap) + ", bbs only " + std::to_string(c.bbs_only) +
                 ", stop at check " + std::to_string(c.stop_at));
    fs::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
    const std::vector<std::string> names =
        c.bbs_only != 0 ? std::vector<std::string>{"ONE", "TWO", "THREE", "FOUR", "FIVE"}
                        : std::vector<std::string>{"ONE", "TWO"};
    std::vector<ScheduleRecord> records;
    for (const std::string& name : names) {
      records.push_back(rotation(name.c_str(), name.c_str(), 3, 0, c.bbs_only));
      prepare_alternatives(name, 1);
    }
    write_records(records);
    int checks = 0;
    const StopCheck stop = [&] { return ++checks >= c.stop_at ? SIGTERM : 0; };
    RunPlan plan;
    GroupDiskFiles files(GroupOptions{.max_open = c.cap, .fault = {}});
    const RunOutcome out = on_schedule(kFirst, [&](const RunPlan& p, RecordStore& store) {
      plan = p;
      return execute_plan_grouped(p, files, store, nullptr, nullptr, stop);
    });
    std::size_t ops = 0, whole = 0;
    bool split = false;
    const std::vector<ScheduleRecord> now = stored();
    for (std::size_t i = 0; i < plan.due.size(); ++i) {
      const std::size_t before = ops;
      for (const FileOp& op : plan.due[i].ops) {
        const std::string target = "DISP/" + op.target.substr(op.target.find('\\') + 1);
        const std::string source = op.source.substr(op.source.find('\\') + 1);
        if (ops++ < c.in_place) {
          EXPECT_EQ(dir_.read(target), source) << target;
        } else {
          EXPECT_FALSE(dir_.exists(target)) << target;
        }
      }
      const bool done = ops <= c.in_place;
      if (done) ++whole;
      if (!done && before < c.in_place) split = true;
      EXPECT_EQ(now[i].next_index, done ? 1 : 0) << "record " << i;
    }
    const bool stopped = c.in_place < ops;
    EXPECT_EQ(out.stopped, stopped);
    EXPECT_EQ(out.stopped_by_signal, stopped ? SIGTERM : 0);
    EXPECT_EQ(out.failures, split ? 1u : 0u);
    EXPECT_EQ(out.records.size(), whole + (split ? 1 : 0));
    if (split) {
      EXPECT_EQ(out.records.back().reason, "stopped by SIGTERM before its last step");
    }
    for (const auto& e : fs::directory_iterator(dir_.at("DISP"))) {
      EXPECT_NE(e.path().filename().string().rfind(".kelpday-", 0), 0u) << e.path();
    }
  }
}

// The listing follows the run: a file it made is found under another case,
// one it removed no longer makes a name ambiguous; until then the name is.
TEST_F(GroupRun, TheListingFollowsWhatTheRunMakesAndRemoves) {
  write_records({dated(3, "NEWS", "NEWS", 12, 25, 1), dated(4, "news", "", 12, 25, 1),
                 dated(3, "Menu", "NEWS", 12, 25, 1), dated(4, "MENU", "", 12, 25, 1),
                 dated(3, "Menu", "NEWS", 12, 25, 1)});
  dir_.write("KDAT/NEWS.BBS", "news");
  dir_.write("DISP/MENU.BBS", "upper");
  dir_.write("DISP/menu.bbs", "lower");
  const auto start = tree();
  const RunOutcome step_by_step = run_on(kChristmas);
  const auto expected = tree();
  for (const auto& [name, bytes] : start) dir_.write(name, bytes);
  write_records({dated(3, "NEWS", "NEWS", 12, 25, 1), dated(4, "news", "", 12, 25, 1),
                 dated(3, "Menu", "NEWS", 12, 25, 1), dated(4, "MENU", "", 12, 25, 1),
                 dated(3, "Menu", "NEWS", 12, 25, 1)});
  const RunOutcome grouped = run_grouped_on(kChristmas);
  EXPECT_EQ(tree(), expected);
  ASSERT_EQ(grouped.records.size(), 5u);
  EXPECT_EQ(grouped.records[1].steps[0].result, StepResult::done);  // news.BBS is NEWS.BBS
  EXPECT_FALSE(dir_.exists("DISP/NEWS.BBS"));
  EXPECT_EQ(grouped.records[2].reason.rfind("DISP\\Menu.BBS: name Menu.BBS is ambiguous: ", 0), 0u)
      << grouped.records[2].reason;
  EXPECT_FALSE(grouped.records[4].failed);
  EXPECT_EQ(dir_.read("DISP/menu.bbs"), "news");
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(describe(RecordPlan{}, grouped.records[i]),
              describe(RecordPlan{}, step_by_step.records[i]));
  }
}

// A failure of the commit: the steps before it carried out and their
// records written back, its record failed there, the records after it
// carried out step by step; no temporary file left.
TEST_F(GroupRun, AFailedCommitCarriesOutWhatCameBeforeAndTheRestStepByStep) {
  struct Case {
    const char* what;
    CommitCall call;
    const char* name;
    const char* reason;  // of record 1
  };
  const Case cases[] = {
      {"a temporary file's flush", CommitCall::flush, "DISP\\NEWS.BBS",
       "DISP\\NEWS.BBS: Input/output error"},
      {"a temporary file's rename", CommitCall::install, "DISP\\NEWS.BBS",
       "DISP\\NEWS.BBS: Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_records({rotation("WELCOME", "WELC", 3, 0), rotation("NEWS", "NEWS", 3, 0),
                   dated(2, "XMAS", "XMAS", 12, 25), rotation("LAST", "LAST", 3, 0)});
    prepare_alternatives("WELC", 1);
    prepare_alternatives("NEWS", 1);
    prepare_alternatives("LAST", 1);
    dir_.write("KDAT/XMAS.CLR", "xmas");
    dir_.write("DISP/NEWS.CLR", "old news clr");
    dir_.write("DISP/NEWS.BBS", "old news bbs");
    int calls = 0;
    GroupOptions group;
    group.fault = [&](CommitCall call, const std::string& name) {
      // A file's flush is asked for once its file system's has failed.
      if (call == CommitCall::flush_file_system) return c.call == CommitCall::flush ? EIO : 0;
      if (call == c.call && name == c.name) ++calls;
      return call == c.call && name == c.name && calls == 1 ? EIO : 0;
    };
    const RunOutcome out = run_grouped_on(kChristmas, std::move(group));
    ASSERT_EQ(out.records.size(), 4u);
    EXPECT_FALSE(out.stopped);
    EXPECT_EQ(out.failures, 1u);
    EXPECT_EQ(out.records[1].reason, c.reason);
    EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELC.B0");
    EXPECT_EQ(dir_.read("DISP/NEWS.CLR"), "NEWS.C0");  // before the failure
    EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "old news bbs");
    EXPECT_EQ(dir_.read("DISP/XMAS.CLR"), "xmas");
    EXPECT_EQ(dir_.read("DISP/LAST.BBS"), "LAST.B0");
    const std::vector<ScheduleRecord> after = stored();
    EXPECT_EQ(after[0].next_index, 1);
    EXPECT_EQ(after[1].next_index, 0);
    EXPECT_EQ(after[3].next_index, 1);
    for (const auto& e : fs::directory_iterator(dir_.at("DISP"))) {
      EXPECT_NE(e.path().filename().string().rfind(".kelpday-", 0), 0u) << e.path();
    }
    fs::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
  }
}

// The temporary files reach the disk with one flush of their file system
// where that is sound, else with a flush each; a failed flush of the file
// system (another program's write may fail it) is followed by a flush of
// each file, and when each of them succeeds nothing fails.
TEST_F(GroupRun, TheTemporaryFilesAreFlushedOnceForTheirFileSystem) {
  const int fd = ::open(dir_.at("DISP").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const bool sound = syncfs_is_sound(fd);
  ::close(fd);
  for (const bool file_system_fails : {false, true}) {
    SCOPED_TRACE(file_system_fails ? "the file system's flush fails" : "a clean commit");
    write_records({rotation("WELCOME", "WELC", 3, 0), rotation("NEWS", "NEWS", 3, 0),
                   dated(2, "XMAS", "XMAS", 12, 25)});
    prepare_alternatives("WELC", 1);
    prepare_alternatives("NEWS", 1);
    dir_.write("KDAT/XMAS.BBS", "xmas");
    std::map<CommitCall, std::vector<std::string>> calls;
    GroupOptions group;
    group.fault = [&](CommitCall call, const std::string& name) {
      calls[call].push_back(name);
      return call == CommitCall::flush_file_system && file_system_fails ? EIO : 0;
    };
    const RunOutcome out = run_grouped_on(kChristmas, std::move(group));
    EXPECT_EQ(out.failures, 0u);
    // The failed flush of the file system is told, though nothing failed.
    ASSERT_EQ(out.warnings.size(), sound && file_system_fails ? 1u : 0u);
    if (!out.warnings.empty()) {
      EXPECT_EQ(
          out.warnings[0].rfind("DISP\\WELCOME.CLR: Input/output error (the flush of its whole", 0),
          0u)
          << out.warnings[0];
    }
    EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "NEWS.B0");
    EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "xmas");
    EXPECT_EQ(stored()[1].next_index, 1);
    const std::vector<std::string> each = {"DISP\\WELCOME.CLR", "DISP\\WELCOME.BBS",
                                           "DISP\\NEWS.CLR", "DISP\\NEWS.BBS"};
    if (sound) {
      EXPECT_EQ(calls[CommitCall::flush_file_system], std::vector<std::string>{"DISP\\"});
      EXPECT_EQ(calls[CommitCall::flush], file_system_fails ? each : std::vector<std::string>{});
    } else {
      EXPECT_TRUE(calls[CommitCall::flush_file_system].empty());
      EXPECT_EQ(calls[CommitCall::flush], each);
    }
    fs::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
  }
}

// A rename that the disk refuses across file systems, where the listing saw
// one: the move is then made step by step, as a copy and a removal.
TEST_F(GroupRun, AMoveRefusedAcrossFileSystemsIsMadeStepByStep) {
  write_records({dated(2, "XMAS", "XMAS", 12, 25, 1), rotation("LAST", "LAST", 3, 0, 1)});
  dir_.write("KDAT/XMAS.BBS", "xmas");
  prepare_alternatives("LAST", 1);
  GroupOptions group;
  group.fault = [](CommitCall call, const std::string&) {
    return call == CommitCall::rename ? EXDEV : 0;
  };
  const RunOutcome out = run_grouped_on(kChristmas, std::move(group));
  EXPECT_EQ(out.failures, 0u);
  ASSERT_EQ(out.records.size(), 2u);
  EXPECT_EQ(out.records[0].steps.size(), 1u);
  EXPECT_EQ(out.records[0].steps[0].result, StepResult::done);
  EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "xmas");
  EXPECT_FALSE(dir_.exists("KDAT/XMAS.BBS"));
  EXPECT_EQ(dir_.read("DISP/LAST.BBS"), "LAST.B0");
  EXPECT_EQ(stored()[1].next_index, 1);
}

// A directory that cannot be flushed: the files are in place, but every
// record with a file in it fails and is not written back.
TEST_F(GroupRun, ADirectoryThatCannotBeFlushedFailsTheRecordsWithFilesInIt) {
  struct Case {
    const char* dir;
    std::vector<std::string> reasons;  // of the three records; empty: it ran well
  };
  const Case cases[] = {
      {"DISP\\",
       {"DISP\\WELCOME.BBS: Input/output error", "DISP\\XMAS.BBS: Input/output error",
        "DISP\\OLD.BBS: Input/output error"}},
      {"KDAT\\", {"", "KDAT\\XMAS.BBS: Input/output error", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    write_records({rotation("WELCOME", "WELC", 3, 0, 1), dated(2, "XMAS", "XMAS", 12, 25, 1),
                   dated(4, "OLD", "", 12, 25, 1)});
    prepare_alternatives("WELC", 1);
    dir_.write("KDAT/XMAS.BBS", "xmas");
    dir_.write("DISP/OLD.BBS", "old");
    GroupOptions group;
    group.fault = [&c](CommitCall call, const std::string& name) {
      return call == CommitCall::flush_directory && name == c.dir ? EIO : 0;
    };
    const RunOutcome out = run_grouped_on(kChristmas, std::move(group));
    ASSERT_EQ(out.records.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(out.records[i].failed, !c.reasons[i].empty()) << i;
      EXPECT_EQ(out.records[i].reason, c.reasons[i]) << i;
    }
    EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELC.B0");
    EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "xmas");
    EXPECT_FALSE(dir_.exists("DISP/OLD.BBS"));
    EXPECT_EQ(stored()[0].next_index, c.reasons[0].empty() ? 1 : 0);
    fs::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
  }
}

// A rotation and a dated copy onto the same display files, both due today,
// in one commit: the second copy replaces the first one's new file, and the
// display files keep the mode (and, for root, the owner) they had.
TEST_F(GroupRun, TwoCopiesOntoOneDisplayFileInOneCommitKeepItsMode) {
  const bool root = ::geteuid() == 0;
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}}) {
    SCOPED_TRACE(mode);
    write_records({rotation("WELCOME", "WELC", 3, 0), dated(3, "WELCOME", "XMAS", 12, 25)});
    prepare_alternatives("WELC", 1);
    for (const char* file : {"KDAT/XMAS.BBS", "KDAT/XMAS.CLR"}) dir_.write(file, file);
    for (const char* file : {"DISP/WELCOME.BBS", "DISP/WELCOME.CLR"}) {
      dir_.write(file, "old");
      ASSERT_EQ(::chmod(dir_.at(file).c_str(), mode), 0);
      if (root) {
        ASSERT_EQ(::chown(dir_.at(file).c_str(), 65534, 65534), 0);
      }
    }
    const RunOutcome out = run_grouped_on(kChristmas);
    EXPECT_EQ(out.failures, 0u);
    for (const char* file : {"DISP/WELCOME.BBS", "DISP/WELCOME.CLR"}) {
      SCOPED_TRACE(file);
      struct stat st;
      ASSERT_EQ(::stat(dir_.at(file).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
      if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
      }
    }
    EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "KDAT/XMAS.BBS");
    EXPECT_EQ(stored()[0].next_index, 1);
    fs::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
  }
}

}  // namespace
}  // namespace kelpday::testing
