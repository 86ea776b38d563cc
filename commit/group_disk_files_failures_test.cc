// A group commit where the disk or the process runs short or fails part
// way: a full disk or quota, the limit of open files, a commit that stops
// at one of its calls, a move across file systems whose prepared file
// stays, and the flush of temporary files on two file systems.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "commit/file_system_sync.h"
#include "commit/group_disk_files.h"
#include "platform/child_test_process.h"
#include "platform/descriptor_room.h"
#include "steps/calendar.h"
#include "tests/reference/bbs_fixture.h"

namespace kelpday::testing {
namespace {

namespace fs = std::filesystem;

const CivilDate kChristmas = make_date(2027, 12, 25);

// Every record's steps: result and reason.
std::vector<std::string> told(const RunOutcome& out) {
  static const char* const results[] = {"planned", "done", "nothing to do", "failed"};
  std::vector<std::string> lines;
  for (const RecordOutcome& r : out.records) {
    for (const Step& s : r.steps)
      lines.push_back(s.target + " " + results[static_cast<int>(s.result)] + " " + s.reason);
  }
  return lines;
}

// The number of steps staged at each commit, as a run's watcher is told.
class StagedAtCommit : public CommitWatcher {
 public:
  bool before_commit(const std::vector<StagedChange>& changes, std::string&) override {
    staged.push_back(changes.size());
    if (const auto room = descriptor_room()) least_free = std::min(least_free, room->free());
    return true;
  }
  std::vector<std::size_t> staged;
  std::size_t least_free = static_cast<std::size_t>(-1);  // descriptors left at a commit
};

class GroupFailures : public ScratchBbs {
 protected:
  // Rotations of one .BBS file each, named N0, N1, ...
  void rotations(std::size_t count) {
    std::vector<ScheduleRecord> records;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = "N" + std::to_string(i);
      records.push_back(rotation(name.c_str(), name.c_str(), 3, 0, 1));
      dir_.write("KDAT/" + name + ".B0", name);
    }
    write_records(records);
  }
  // Every rotation of rotations() in place and written back.
  void expect_rotated(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = "N" + std::to_string(i);
      EXPECT_EQ(dir_.read("DISP/" + name + ".BBS"), name) << name;
    }
    for (const ScheduleRecord& r : stored()) EXPECT_EQ(r.next_index, 1);
  }
  RunOutcome run(GroupDiskFiles& files, CommitWatcher* watcher = nullptr) {
    return on_schedule(kChristmas, [&](const RunPlan& plan, RecordStore& store) {
      return execute_plan_grouped(plan, files, store, nullptr, watcher);
    });
  }
};

// A copy that the disk has no room for (ENOSPC), or the user's quota
// (EDQUOT), while others are staged is written again once they are in
// place, with a warning; with nothing staged before it, or for any other
// failure of its writes, it fails its record.
TEST_F(GroupFailures, ACopyWithoutRoomIsWrittenAgainAfterTheFilesBeforeIt) {
  struct Case {
    int err;
    std::size_t record;  // the record whose copy's first write fails
    bool again;          // written again, else the record fails
  };
  const Case cases[] = {
      {ENOSPC, 1, true},
      {EDQUOT, 1, true},
      {EDQUOT, 0, false},
      {EIO, 1, false},
  };
  for (const Case& c : cases) {
    const std::string name = "DISP\\N" + std::to_string(c.record) + ".BBS";
    SCOPED_TRACE(name + ": " + std::strerror(c.err));
    fs::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
    rotations(3);
    int writes = 0;
    GroupOptions group;
    group.fault = [&](CommitCall call, const std::string& dos_name) {
      return call == CommitCall::write && dos_name == name && writes++ == 0 ? c.err : 0;
    };
    GroupDiskFiles files(std::move(group));
    StagedAtCommit commits;
    const RunOutcome out = run(files, &commits);
    const std::string reason = name + ": " + std::strerror(c.err);
    if (c.again) {
      EXPECT_EQ(out.failures, 0u);
      EXPECT_EQ(out.warnings,
                std::vector<std::string>{reason +
                                         "; written again once the files before it were in place"});
      EXPECT_EQ(commits.staged, (std::vector<std::size_t>{1, 2}));
      expect_rotated(3);
    } else {
      EXPECT_EQ(out.failures, 1u);
      EXPECT_TRUE(out.warnings.empty());
      ASSERT_EQ(out.records.size(), 3u);
      EXPECT_EQ(out.records[c.record].reason, reason);
      EXPECT_FALSE(dir_.exists("DISP/N" + std::to_string(c.record) + ".BBS"));
      EXPECT_EQ(stored()[c.record].next_index, 0);
    }
  }
}

// The cap on temporary files open at once leaves the rest of the limit of
// open files (raised to its hard limit while the files are in use) to the
// rest of the program: 64 descriptors, or half of a limit of 128 or less.
// The soft limit is as it was once the commit is done.
TEST_F(GroupFailures, TheTemporaryFilesLeaveDescriptorsForTheRestOfTheProgram) {
  struct Case {
    rlim_t soft, hard;
    std::size_t records;
    std::vector<std::size_t> staged;  // at each commit
  };
  const Case cases[] = {
      {200, 200, 150, {136, 14}},
      {100, 200, 150, {136, 14}},
      {100, 100, 60, {50, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.soft) + "/" + std::to_string(c.hard));
    fs::remove_all(dir_.at("DISP"));
    dir_.mkdir("DISP");
    rotations(c.records);
    // A limit lowered stays lowered for a process without root.
    in_child_process([&] {
      struct rlimit limit {
        c.soft, c.hard
      };
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0) << std::strerror(errno);
      StagedAtCommit commits;
      {
        GroupDiskFiles files;
        const RunOutcome out = run(files, &commits);
        EXPECT_EQ(out.failures, 0u);
        EXPECT_TRUE(out.warnings.empty());
      }
      EXPECT_EQ(commits.staged, c.staged);
      EXPECT_GE(commits.least_free, 32u);
      ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
      EXPECT_EQ(limit.rlim_cur, c.soft);
      expect_rotated(c.records);
    });
  }
}

// An open refused for want of descriptors (EMFILE) commits what is staged
// and stages the step again; from then on the cap is one below the number
// of temporary files that were open, and no open is refused again.
TEST_F(GroupFailures, AfterEmfileTheCapSettlesOneBelowTheFilesThatWereOpen) {
  constexpr std::size_t kRecords = 14;
  rotations(kRecords);
  in_child_process([&] {
    GroupDiskFiles files;  // its cap from the hard limit, far above what is left
    StagedAtCommit commits;
    // A call through the watcher's base before the descriptors run out: the
    // undefined-behaviour sanitizer checks a dynamic type once, through a
    // pipe, and would take the failed pipe for a broken object.
    std::string no_reason;
    EXPECT_TRUE(static_cast<CommitWatcher&>(commits).before_commit({}, no_reason));
    commits.staged.clear();
    const RunOutcome out = on_schedule(kChristmas, [&](const RunPlan& plan, RecordStore& store) {
      // Eight descriptors left from here on.
      const int lowest = ::dup(0);
      ::close(lowest);
      struct rlimit limit {};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = static_cast<rlim_t>(lowest) + 8;
      EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0) << std::strerror(errno);
      return execute_plan_grouped(plan, files, store, nullptr, &commits);
    });
    EXPECT_EQ(out.failures, 0u);
    EXPECT_TRUE(out.warnings.empty());
    ASSERT_GE(commits.staged.size(), 3u);
    const std::size_t first = commits.staged[0];
    EXPECT_GE(first, 2u);
    std::size_t all = first;
    for (std::size_t i = 1; i < commits.staged.size(); ++i) {
      all += commits.staged[i];
      if (i + 1 < commits.staged.size()) {
        EXPECT_EQ(commits.staged[i], first - 1) << "commit " << i;
      } else {
        EXPECT_LE(commits.staged[i], first - 1);
      }
    }
    EXPECT_EQ(all, kRecords);
    expect_rotated(kRecords);
  });
}

// A commit that fails at one of its calls carries out what was staged
// before it; what the group holds next (the steps after it, staged again
// one at a time, and those of later records) is judged from the files as
// they are, not as the steps not carried out would have left them.
TEST_F(GroupFailures, AfterACommitFailedPartWayTheModelHoldsWhatWasCarriedOut) {
  const FileOp group[] = {
      {StepKind::remove, "", "DISP\\OLD.BBS"},
      {StepKind::copy, "KDAT\\A.C0", "DISP\\KEEP.BBS"},
      {StepKind::move, "KDAT\\M.BBS", "DISP\\M.BBS"},
      {StepKind::remove, "", "DISP\\GONE.BBS"},
  };
  const FileOp later[] = {
      {StepKind::copy, "DISP\\KEEP.BBS", "DISP\\K2.BBS"},
      {StepKind::move, "KDAT\\M.BBS", "DISP\\M2.BBS"},
      {StepKind::remove, "", "DISP\\GONE.BBS"},
  };
  struct Case {
    CommitCall call;
    const char* name;
    std::size_t failed_at;
    std::vector<StepResult> again;  // the steps after it, then the later ones
    std::map<std::string, std::string> files;
  };
  using R = StepResult;
  const Case cases[] = {
      {CommitCall::remove,
       "DISP\\OLD.BBS",
       0,
       {R::done, R::done, R::done, R::done, R::nothing_to_do, R::nothing_to_do},
       {{"DISP/OLD.BBS", "old"},
        {"DISP/KEEP.BBS", "a"},
        {"DISP/M.BBS", "m"},
        {"DISP/K2.BBS", "a"}}},
      {CommitCall::install,
       "DISP\\KEEP.BBS",
       1,
       {R::done, R::done, R::done, R::nothing_to_do, R::nothing_to_do},
       {{"DISP/KEEP.BBS", "keep"}, {"DISP/M.BBS", "m"}, {"DISP/K2.BBS", "keep"}}},
      {CommitCall::rename,
       "KDAT\\M.BBS",
       2,
       {R::done, R::done, R::done, R::nothing_to_do},
       {{"DISP/KEEP.BBS", "a"}, {"DISP/K2.BBS", "a"}, {"DISP/M2.BBS", "m"}}},
      {CommitCall::remove,
       "DISP\\GONE.BBS",
       3,
       {R::done, R::nothing_to_do, R::done},
       {{"DISP/KEEP.BBS", "a"}, {"DISP/M.BBS", "m"}, {"DISP/K2.BBS", "a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_.at("DISP"));
    fs::remove_all(dir_.at("KDAT"));
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    dir_.write("KDAT/A.C0", "a");
    dir_.write("KDAT/M.BBS", "m");
    dir_.write("DISP/OLD.BBS", "old");
    dir_.write("DISP/KEEP.BBS", "keep");
    dir_.write("DISP/GONE.BBS", "gone");
    bool fail = true;
    GroupOptions options;
    options.fault = [&](CommitCall call, const std::string& name) {
      return fail && call == c.call && name == c.name ? EIO : 0;
    };
    GroupDiskFiles files(std::move(options));
    for (const FileOp& op : group) {
      Step s = step_of(op);
      files.carry_out(s);
      ASSERT_EQ(s.result, StepResult::done) << s.target << ": " << s.reason;
    }
    const StagedFileActions::Commit failed = files.commit();
    ASSERT_EQ(failed.failed_at, c.failed_at);
    EXPECT_EQ(failed.reason, std::string(c.name) + ": " + std::strerror(EIO));
    fail = false;
    std::vector<FileOp> again(group + c.failed_at + 1, std::end(group));
    again.insert(again.end(), std::begin(later), std::end(later));
    std::vector<StepResult> results;
    for (const FileOp& op : again) {
      Step s = step_of(op);
      files.carry_out(s);
      results.push_back(s.result);
      EXPECT_FALSE(files.commit().failed_at) << s.target;
      EXPECT_EQ(s.reason, "") << s.target;
    }
    EXPECT_EQ(results, c.again);
    std::map<std::string, std::string> expected = c.files;
    expected["KDAT/A.C0"] = "a";
    EXPECT_EQ(tree(), expected);
  }
}

// A move across file systems whose prepared file cannot be removed (its
// directory read-only, or the file itself) leaves the prepared file, and
// the group's model keeps it: a later copy of it is made, a later move of
// it onto a read-only display file fails for that reason, as step by step.
TEST_F(GroupFailures, AMovedFileThatCannotBeRemovedStaysForTheStepsAfterIt) {
  struct Case {
    const char* what;
    bool read_only_directory;  // else the prepared file is read-only
  };
  const Case cases[] = {{"the prepared file's directory is read-only", true},
                        {"the prepared file is read-only", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    in_child_process([&] {
      std::string why;
      ASSERT_TRUE(private_mounts(why)) << why;
      ASSERT_TRUE(mount_tmpfs(dir_.at("DISP"), why)) << why;
      dir_.write("KDAT/NEWS.BBS", "news");
      if (c.read_only_directory) {
        ASSERT_TRUE(bind_read_only(dir_.at("KDAT"), why)) << why;
      } else {
        ASSERT_EQ(::chmod(dir_.at("KDAT/NEWS.BBS").c_str(), 0444), 0);
      }
      const std::vector<ScheduleRecord> records = {dated(2, "NEWS", "NEWS", 12, 25, 1),
                                                   dated(3, "COPY", "NEWS", 12, 25, 1),
                                                   dated(2, "INFO", "NEWS", 12, 25, 1)};
      const auto lay_out = [&] {
        write_records(records);
        for (const auto& e : fs::directory_iterator(dir_.at("DISP"))) fs::remove(e.path());
        dir_.write("DISP/INFO.BBS", "info");
        ::chmod(dir_.at("DISP/INFO.BBS").c_str(), 0444);
      };
      lay_out();
      const RunOutcome step_by_step = run_on(kChristmas);
      const auto files_step_by_step = tree();
      lay_out();
      GroupDiskFiles files;
      const RunOutcome grouped = run(files);
      EXPECT_EQ(told(grouped), told(step_by_step));
      EXPECT_EQ(told(grouped), (std::vector<std::string>{
                                   "DISP\\NEWS.BBS done ", "DISP\\COPY.BBS done ",
                                   "DISP\\INFO.BBS failed DISP\\INFO.BBS: Permission denied"}));
      EXPECT_EQ(tree(), files_step_by_step);
      const std::map<std::string, std::string> expected = {{"DISP/NEWS.BBS", "news"},
                                                           {"DISP/COPY.BBS", "news"},
                                                           {"DISP/INFO.BBS", "info"},
                                                           {"KDAT/NEWS.BBS", "news"}};
      for (const auto& [name, bytes] : expected) EXPECT_EQ(dir_.read(name), bytes) << name;
      EXPECT_EQ(grouped.failures, 1u);
    });
    ::chmod(dir_.at("KDAT/NEWS.BBS").c_str(), 0644);
  }
}

// Temporary files in three directories on two file systems: one syncfs of
// each file system, made on its first directory; when one of them fails,
// the files on that file system, and only those, are flushed one by one,
// and the commit says so.
TEST_F(GroupFailures, CopiesOnTwoFileSystemsGetOneSyncfsEach) {
  struct Case {
    const char* failing;  // the directory whose syncfs fails; "" none
    std::vector<std::string> flushed;
  };
  const Case cases[] = {
      {"", {}},
      {"DISP\\", {"DISP\\A.BBS", "DISP\\SUB\\C.BBS"}},
      {"OTHER\\", {"OTHER\\B.BBS", "OTHER\\D.BBS"}},
  };
  const std::vector<std::string> targets = {"DISP\\A.BBS", "OTHER\\B.BBS", "DISP\\SUB\\C.BBS",
                                            "OTHER\\D.BBS"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("failing: ") + c.failing);
    in_child_process([&] {
      std::string why;
      ASSERT_TRUE(private_mounts(why)) << why;
      dir_.mkdir("OTHER");
      ASSERT_TRUE(mount_tmpfs(dir_.at("DISP"), why)) << why;
      ASSERT_TRUE(mount_tmpfs(dir_.at("OTHER"), why)) << why;
      dir_.mkdir("DISP/SUB");
      dir_.write("KDAT/NEW.C0", "new");
      const int fd = ::open(dir_.at("DISP").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      const bool sound = syncfs_is_sound(fd);
      ::close(fd);
      std::map<CommitCall, std::vector<std::string>> calls;
      GroupOptions options;
      options.fault = [&](CommitCall call, const std::string& name) {
        calls[call].push_back(name);
        return call == CommitCall::flush_file_system && name == c.failing ? EIO : 0;
      };
      GroupDiskFiles files(std::move(options));
      for (const std::string& target : targets) {
        Step s = step_of({StepKind::copy, "KDAT\\NEW.C0", target});
        files.carry_out(s);
        ASSERT_EQ(s.result, StepResult::done) << target << ": " << s.reason;
      }
      const StagedFileActions::Commit commit = files.commit();
      EXPECT_FALSE(commit.failed_at) << commit.reason;
      if (sound) {
        EXPECT_EQ(calls[CommitCall::flush_file_system],
                  (std::vector<std::string>{"DISP\\", "OTHER\\"}));
        EXPECT_EQ(calls[CommitCall::flush], c.flushed);
        ASSERT_EQ(commit.warnings.size(), c.flushed.empty() ? 0u : 1u);
        if (!c.flushed.empty()) {
          EXPECT_EQ(commit.warnings[0].rfind(
                        c.flushed[0] + ": Input/output error (the flush of its whole", 0),
                    0u)
              << commit.warnings[0];
        }
      } else {
        EXPECT_TRUE(calls[CommitCall::flush_file_system].empty());
        EXPECT_EQ(calls[CommitCall::flush], targets);
      }
      for (const char* target : {"DISP/A.BBS", "OTHER/B.BBS", "DISP/SUB/C.BBS", "OTHER/D.BBS"}) {
        EXPECT_EQ(dir_.read(target), "new") << target;
      }
    });
  }
}

}  // namespace
}  // namespace kelpday::testing
