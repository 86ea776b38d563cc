// SIGTERM, SIGHUP and SIGINT sent to the writers as programs (kelpday --run
// and --import, kdypack, kdycvt) at a chosen system call, by strace: the
// status and message of a stop, the files whole, no temporary file left,
// the history of what stands, and a next run that ends normally.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/scratch_dir.h"
#include "tests/tools/program.h"
#include "tests/tools/records.h"

namespace kelpday::testing {
namespace {

namespace fs = std::filesystem;

struct StopSignal {
  const char* strace_name;  // as strace's inject takes it
  int number;
  const char* name;  // as the message says it
};
const StopSignal kSignals[] = {
    {"TERM", SIGTERM, "SIGTERM"}, {"HUP", SIGHUP, "SIGHUP"}, {"INT", SIGINT, "SIGINT"}};

const char* const kRenames = "rename,renameat,renameat2";

struct Result {
  int status = -1;
  std::string err;
};

// The fields of a history line, tab-separated.
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
    out.push_back(line.substr(from, tab - from));
  }
  out.push_back(line.substr(from));
  return out;
}

class StopE2e : public ::testing::Test {
 protected:
  StopE2e() {
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    dir_.write("KELPDAY.CFG", field("DISP\\", 61) + field("KDAT\\", 61) + u16(1));
  }

  // Runs argv with standard error kept apart; `open_files`: the limit of
  // open files (soft and hard), so a run commits in groups of that size.
  Result run(const std::vector<std::string>& argv, int open_files = 0) {
    std::string script = "exec \"$@\" 2>" + shell_quote(dir_.at("stderr.txt"));
    if (open_files > 0) script = "ulimit -n " + std::to_string(open_files) + " && " + script;
    std::vector<std::string> cmd = {"sh", "-c", script, "sh"};
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    const Outcome o = run_program(cmd);
    return {o.status, dir_.read("stderr.txt").value_or("")};
  }
  static std::vector<std::string> program(const char* path, std::vector<std::string> args) {
    args.insert(args.begin(), path);
    return args;
  }
  // The temporary files of replacements anywhere in the tree.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind(".kelpday-", 0) == 0 || name == "KDYTEMP.220") found.push_back(name);
    }
    return found;
  }
  std::vector<std::vector<std::string>> history() const {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(dir_.read("KELPDAY.HIS").value_or(""));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(fields(line));
    }
    return lines;
  }
  // The history's lines of totals.
  std::vector<std::vector<std::string>> totals() const {
    std::vector<std::vector<std::string>> found;
    for (const auto& f : history()) {
      if (f.size() > 3 && f[3] == "total") found.push_back(f);
    }
    return found;
  }

  ScratchDir dir_;
};

std::string display_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "R%03d", i);
  return name;
}

// A run stopped at the 50th rename, in its first group commit of 136
// files (200 open files less 64): that commit is finished, the rest of the
// run is not made. The next run ends normally.
TEST_F(StopE2e, ARunStopsAfterItsGroupCommitWithTheHistoryOfWhatStands) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  constexpr int kRecords = 400;
  for (const StopSignal& sig : kSignals) {
    SCOPED_TRACE(sig.name);
    fs::remove_all(dir_.at("DISP"));
    fs::remove_all(dir_.at("KDAT"));
    fs::remove(dir_.at("KELPDAY.HIS"));
    fs::remove(dir_.at("KELPDAY.RUN"));
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    std::string data;
    for (int i = 0; i < kRecords; ++i) {
      const std::string name = display_name(i);
      // A rotation of .BBS files only, every run, from alternative 0.
      data += field(name, 9) + field(name, 9) + u16(1) + u16(0) + u16(0) + u16(0) + u16(0) +
              u16(1) + u16(3) + u16(0);
      dir_.write("DISP/" + name + ".BBS", "old");
      for (int k = 0; k < 3; ++k)
        dir_.write("KDAT/" + name + ".B" + std::to_string(k), name + std::to_string(k));
    }
    dir_.write("KELPDAY.DAT", data);

    const Result r = run(
        under_strace_signal(kRenames, sig.strace_name, "50", "", program(KELPDAY_PATH, {"--run"})),
        200);
    EXPECT_EQ(r.status, 128 + sig.number) << r.err;
    EXPECT_NE(r.err.find(std::string("kelpday: stopped by ") + sig.name + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    EXPECT_FALSE(dir_.exists("KELPDAY.RUN"));  // today is not recorded

    // Each display file old or new, whole; its record advanced with it.
    const std::string records = dir_.read("KELPDAY.DAT").value();
    ASSERT_EQ(records.size(), std::size_t{kRecords} * 34);
    std::set<std::string> changed;
    for (int i = 0; i < kRecords; ++i) {
      const std::string name = display_name(i);
      const std::string now = dir_.read("DISP/" + name + ".BBS").value_or("<gone>");
      const bool is_new = now != "old";
      if (is_new) {
        EXPECT_EQ(now.rfind(name, 0), 0u) << name << ": " << now;
        EXPECT_EQ(now.size(), name.size() + 1) << name << ": " << now;
        changed.insert("DISP\\\\" + name + ".BBS");  // a backslash is doubled in the history
      }
      EXPECT_EQ(records.substr(i * 34 + 32, 2), u16(is_new ? 1 : 0)) << name;
    }
    EXPECT_GT(changed.size(), 0u);
    EXPECT_LT(changed.size(), std::size_t{kRecords});

    // A line for each change that stands, none for another; the totals
    // marked stopped.
    std::multiset<std::string> told;
    for (const auto& f : history()) {
      if (f.size() > 9 && f[3] == "change" && f[9] == "ok") told.insert(f[8]);
    }
    EXPECT_EQ(told, std::multiset<std::string>(changed.begin(), changed.end()));
    const auto stopped = totals();
    ASSERT_EQ(stopped.size(), 1u);
    ASSERT_GE(stopped[0].size(), 9u);
    EXPECT_EQ(stopped[0][5], std::to_string(changed.size()));
    EXPECT_EQ(stopped[0][7], "failed");
    EXPECT_EQ(stopped[0][8], std::string("stopped by ") + sig.name);

    // The next run ends normally and records today.
    const Result next = run(program(KELPDAY_PATH, {"--run"}));
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    EXPECT_TRUE(dir_.exists("KELPDAY.RUN"));
    for (int i = 0; i < kRecords; ++i) {
      const std::string name = display_name(i);
      EXPECT_NE(dir_.read("DISP/" + name + ".BBS"), "old") << name;
    }
    const auto after = totals();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1][5], std::to_string(kRecords));
    EXPECT_EQ(after[1][7], "ok");
  }
}

// Import, pack and conversion replace one file: a signal before the
// rename (at the flush of the new file) leaves it as it was and no
// temporary file; one at the rename lets the program finish, history
// included. Either way: the message and 128 + the signal.
TEST_F(StopE2e, AWriterOfOneFileStopsBeforeItsRenameOrFinishesIt) {
  ASSERT_TRUE(strace_works()) << "strace cannot trace here";
  const std::string old_schedule = data_record(1, 'a') + data_record(0, 'b') + data_record(4, 'c');
  const std::string imported = data_record(1, 'x') + data_record(4, 'y');
  const std::string packed = data_record(1, 'a') + data_record(4, 'c');
  const Legacy legacy{1, 4, 2, 1, "NEWSSRC", "C:\\SF\\OLD", 0, 0, "NEWS", 0, 0};
  struct Case {
    const char* what;
    const char* path;  // the program
    const char* tool;  // its name in the message
    std::vector<std::string> args;
    const char* calls;      // the call the signal comes at,
    const char* call_path;  // on this file (any when empty)
    const char* nth;        // at this one of them
    bool changes;           // whether the rename is made
    std::function<void()> before;
    std::function<std::string()> after;  // KELPDAY.DAT then
  };
  // An import's first rename puts the backup's copy in place, its second
  // the new schedule.
  auto import_input = [&] {
    dir_.write("KELPDAY.DAT", imported);
    ASSERT_EQ(run(program(KELPDAY_PATH, {"--export", "in.jsonl"})).status, 0);
    dir_.write("KELPDAY.DAT", old_schedule);
  };
  const auto old_legacy = [&] {
    dir_.write("KELPDAY.CFG", legacy.bytes());
    fs::remove(dir_.at("KELPDAY.DAT"));
  };
  const Case cases[] = {
      {"import, before",
       KELPDAY_PATH,
       "kelpday",
       {"--import", "in.jsonl"},
       "fsync",
       "",
       "1",
       false,
       import_input,
       [&] { return old_schedule; }},
      {"import, at the rename",
       KELPDAY_PATH,
       "kelpday",
       {"--import", "in.jsonl"},
       kRenames,
       "",
       "2",
       true,
       import_input,
       [&] { return imported; }},
      {"pack, before",
       KDYPACK_PATH,
       "kdypack",
       {},
       "fsync",
       "KDYTEMP.220",
       "1",
       false,
       [&] { dir_.write("KELPDAY.DAT", old_schedule); },
       [&] { return old_schedule; }},
      {"pack, at the rename",
       KDYPACK_PATH,
       "kdypack",
       {},
       kRenames,
       "",
       "1",
       true,
       [&] { dir_.write("KELPDAY.DAT", old_schedule); },
       [&] { return packed; }},
      {"convert, before",
       KDYCVT_PATH,
       "kdycvt",
       {"-sD:\\KDAT", "-lY"},
       "fsync",
       "",
       "1",
       false,
       old_legacy,
       [] { return std::string("<none>"); }},
  };
  for (const Case& c : cases) {
    for (const StopSignal& sig : kSignals) {
      SCOPED_TRACE(std::string(c.what) + ", " + sig.name);
      fs::remove(dir_.at("KELPDAY.HIS"));
      fs::remove(dir_.at("KELPDAY.BAK"));
      c.before();
      const Result r = run(under_strace_signal(c.calls, sig.strace_name, c.nth,
                                               *c.call_path != '\0' ? dir_.at(c.call_path) : "",
                                               program(c.path, c.args)));
      EXPECT_EQ(r.status, 128 + sig.number) << r.err;
      EXPECT_NE(r.err.find(std::string(c.tool) + ": stopped by " + sig.name + "\n"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(temporaries(), std::vector<std::string>{});
      EXPECT_EQ(dir_.read("KELPDAY.DAT").value_or("<none>"), c.after());
      // One name: the run refuses a data file that has two.
      struct stat st {};
      if (::stat(dir_.at("KELPDAY.DAT").c_str(), &st) == 0) {
        EXPECT_EQ(st.st_nlink, 1u);
      }
      // The history: the change when it stands, else the stop as a failure.
      const auto lines = history();
      ASSERT_EQ(lines.size(), 2u);
      ASSERT_GE(lines[0].size(), 11u);
      EXPECT_EQ(lines[0][9], c.changes ? "ok" : "failed");
      EXPECT_EQ(lines[0][10], c.changes ? "" : std::string("stopped by ") + sig.name);
    }
  }
}

}  // namespace
}  // namespace kelpday::testing
