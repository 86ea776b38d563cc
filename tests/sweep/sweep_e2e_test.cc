// The fault sweep over the command-line operations that write: a schedule
// run over every kind of record, kdypack and kdycvt. Each row of the table
// is one operation; a new writing mode of the command line is one more row.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/history_line.h"
#include "common/left_records_testing.h"
#include "platform/scratch_dir.h"
#include "tests/sweep/fault_sweep.h"
#include "tests/sweep/sweep_counts.h"
#include "tests/tools/records.h"

namespace kelpday::testing {
namespace {
namespace fs = std::filesystem;

struct Rec {
  std::string display, source;
  std::uint16_t kind = 0, mode = 0, arg = 0, month = 0, day = 0, bbs = 0, count = 0, next = 0;
  std::string bytes() const {
    return field(display, 9) + field(source, 9) + u16(kind) + u16(mode) + u16(arg) + u16(month) +
           u16(day) + u16(bbs) + u16(count) + u16(next);
  }
};

void put(const fs::path& root, const std::string& rel, const std::string& bytes) {
  fs::create_directories((root / rel).parent_path());
  std::ofstream(root / rel, std::ios::binary) << bytes;
}

std::string version(const Tree& t, const std::string& rel) {
  const auto it = t.find(rel);
  return it == t.end() ? "<absent>" : it->second;
}

struct Today {
  std::uint16_t month, day;
};
Today today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {static_cast<std::uint16_t>(local.tm_mon + 1), static_cast<std::uint16_t>(local.tm_mday)};
}

std::string config(const std::string& display, const std::string& data) {
  return field(display, 61) + field(data, 61) + u16(1);
}

// A schedule of every kind of record, all due today. Flags as DOS
// programs wrote them too: 0xFFFF and 2 where this system writes 1.
std::vector<Rec> run_schedule(Today t) {
  return {
      {"NEWS", "NEWS", 1, 0, 0, 0, 0, 0, 2, 0},            // rotate on every run, both variants
      {"deleted", "GONE", 0, 0, 0, 0, 0, 0, 0, 0},         // deleted: passed over
      {"MENU", "MENU", 1, 0, 0, 0, 0, 0xFFFF, 3, 1},       // rotate, .BBS only (a DOS flag)
      {"XMAS", "XMAS", 2, 0, 0, t.month, t.day, 0, 0, 0},  // move, both variants
      {"BULL", "BULL2", 3, 0, 0, t.month, t.day, 0xFFFF, 0, 0},  // copy, .BBS only
      {"OLD", "", 4, 0, 0, t.month, t.day, 0, 0, 0},             // delete, both variants
      {"ODD", "ODD", 5, 0, 0, 0, 0, 0, 0, 0},                    // unknown kind: passed over
      {"WEEK", "WEEK", 1, 1, 7, 0, 0, 2, 2, 1},                  // every 7 days, .BBS only (flag 2)
  };
}

// A day relative to today, in local time.
struct Day {
  std::uint16_t month, day, weekday;
  long number;  // days since 1 January 1990: the day stamp of a rotation
  std::string iso;
};
Day day_from_today(int offset) {
  using namespace std::chrono;
  const Today t = today();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const sys_days d =
      sys_days(year_month_day(year(local.tm_year + 1900), month(t.month), day(t.day))) +
      days(offset);
  const year_month_day ymd(d);
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return {static_cast<std::uint16_t>(static_cast<unsigned>(ymd.month())),
          static_cast<std::uint16_t>(static_cast<unsigned>(ymd.day())),
          static_cast<std::uint16_t>(weekday(d).c_encoding()),
          (d - sys_days(year(1990) / January / 1)).count(), iso};
}

Operation schedule_run() {
  Operation op;
  op.name = "kelpday --run";
  op.records_in_place = true;
  op.history_tells_changes = true;
  op.prepare = [](const fs::path& root) {
    const Today t = today();
    put(root, "KELPDAY.CFG", config("DISP\\", "KDAT\\"));
    std::string data;
    for (const Rec& r : run_schedule(t)) data += r.bytes();
    put(root, "KELPDAY.DAT", data);
    // Every alternative is there, so that a run after one cut short finds
    // the next one too.
    for (const char* f :
         {"NEWS.C0", "NEWS.B0", "NEWS.C1", "NEWS.B1", "MENU.B0", "MENU.B1", "MENU.B2", "MENU.C1",
          "XMAS.CLR", "XMAS.BBS", "BULL2.CLR", "BULL2.BBS", "WEEK.B0", "WEEK.B1", "WEEK.C1"}) {
      put(root, std::string("KDAT/") + f, std::string("new ") + f);
    }
    for (const char* f : {"NEWS.CLR", "NEWS.BBS", "XMAS.CLR", "XMAS.BBS", "BULL.BBS", "OLD.CLR",
                          "OLD.BBS", "GONE.BBS", "ODD.BBS", "MENU.CLR"}) {
      put(root, std::string("DISP/") + f, std::string("old ") + f);
    }
  };
  op.run = [](const fs::path& root, const std::vector<std::string>& env) {
    return run_in(root, env, {KELPDAY_PATH, "--run"});
  };
  op.whole_between = [](const std::string& path, const std::string& bytes) {
    return path == "KELPDAY.RUN" &&
           left_by_a_run(bytes, day_from_today(0).iso, run_schedule(today()).size());
  };
  op.check_new = [](const Tree& was, const Tree& is) {
    EXPECT_EQ(version(is, "DISP/NEWS.CLR"), "new NEWS.C0");
    EXPECT_EQ(version(is, "DISP/NEWS.BBS"), "new NEWS.B0");
    // A flag of 0xFFFF or 2 is .BBS only, as 1 is.
    EXPECT_EQ(version(is, "DISP/MENU.BBS"), "new MENU.B1");
    EXPECT_EQ(version(is, "DISP/MENU.CLR"), "old MENU.CLR");
    EXPECT_EQ(version(is, "DISP/WEEK.BBS"), "new WEEK.B1");
    EXPECT_EQ(version(is, "DISP/WEEK.CLR"), "<absent>");
    EXPECT_EQ(version(is, "DISP/BULL.BBS"), "new BULL2.BBS");
    EXPECT_EQ(version(is, "DISP/BULL.CLR"), "<absent>");
    EXPECT_EQ(version(is, "DISP/XMAS.CLR"), "new XMAS.CLR");
    EXPECT_EQ(version(is, "KDAT/XMAS.BBS"), "<absent>");
    EXPECT_EQ(version(is, "DISP/OLD.CLR"), "<absent>");
    EXPECT_EQ(version(is, "DISP/OLD.BBS"), "<absent>");
    EXPECT_EQ(version(is, "DISP/GONE.BBS"), "old GONE.BBS");
    EXPECT_EQ(version(is, "DISP/ODD.BBS"), "old ODD.BBS");
    // Three rotations written back, nothing else.
    const std::string before = version(was, "KELPDAY.DAT");
    const std::string after = version(is, "KELPDAY.DAT");
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (std::size_t at = 0; at < after.size(); at += 34)
      changed += after.compare(at, 34, before, at, 34) != 0;
    EXPECT_EQ(changed, 3);
  };
  return op;
}

// Nine missed days (the last run ten days ago): rotations by weekday and
// every seven days that come twice in them and not today, a move, a copy
// and a delete on missed days, and a copy today. Every display file ends
// as the catch-up leaves it or as today's run does, so that a cut between
// the two leaves each one old or new.
Operation catch_up_run() {
  Operation op;
  op.name = "kelpday --run --catch-up";
  op.records_in_place = true;
  op.next_run_completes = true;
  op.history_tells_changes = true;
  op.prepare = [](const fs::path& root) {
    const Day d9 = day_from_today(-9), d5 = day_from_today(-5), d3 = day_from_today(-3),
              d2 = day_from_today(-2), d1 = day_from_today(-1), d0 = day_from_today(0);
    put(root, "KELPDAY.CFG", config("DISP\\", "KDAT\\"));
    const std::vector<Rec> records = {
        {"WEEK", "WEEK", 1, 2, d1.weekday, 0, 0, 0, 3,
         0},  // on yesterday's weekday: days -8 and -1
        {"deleted", "GONE", 0, 0, 0, 0, 0, 0, 0, 0},
        {"SEVEN", "SEVEN", 1, 1, 7, static_cast<std::uint16_t>(d9.number - 7), 0, 1, 3,
         1},                                                         // days -9, -2
        {"XMAS", "XMAS", 2, 0, 0, d5.month, d5.day, 0, 0, 0},        // move
        {"BULL", "BULL2", 3, 0, 0, d3.month, d3.day, 0xFFFF, 0, 0},  // copy, .BBS only
        {"OLD", "", 4, 0, 0, d2.month, d2.day, 0, 0, 0},             // delete
        {"ODD", "ODD", 5, 0, 0, 0, 0, 0, 0, 0},
        {"TODAY", "TODAY", 3, 0, 0, d0.month, d0.day, 0, 0, 0},  // copy today
    };
    std::string data;
    for (const Rec& r : records) data += r.bytes();
    put(root, "KELPDAY.DAT", data);
    // The last run left the records as they are: every missed day is made.
    put(root, "KELPDAY.RUN", testing::ran_state(day_from_today(-10).iso, data));
    for (const char* f :
         {"WEEK.C0", "WEEK.B0", "WEEK.C1", "WEEK.B1", "WEEK.C2", "WEEK.B2", "SEVEN.B1", "SEVEN.B2",
          "SEVEN.B0", "XMAS.CLR", "XMAS.BBS", "BULL2.BBS", "TODAY.CLR", "TODAY.BBS"}) {
      put(root, std::string("KDAT/") + f, std::string("new ") + f);
    }
    for (const char* f : {"WEEK.CLR", "SEVEN.BBS", "XMAS.BBS", "OLD.CLR", "OLD.BBS", "TODAY.BBS"}) {
      put(root, std::string("DISP/") + f, std::string("old ") + f);
    }
  };
  op.run = [](const fs::path& root, const std::vector<std::string>& env) {
    return run_in(root, env, {KELPDAY_PATH, "--run", "--catch-up"});
  };
  // KELPDAY.RUN between the old date and today: yesterday's date once the
  // missed days are made, or a mark of a catch-up being committed; the
  // files in place through yesterday, or through today when today's run is
  // made with the days (the next run finishes it and makes none of it again).
  op.whole_between = [](const std::string& path, const std::string& bytes) {
    if (path != "KELPDAY.RUN") return false;
    const std::string first =
        day_from_today(-10).iso + "\r\ncatch-up through " + day_from_today(-1).iso;
    const std::string in_place = first + ", files in place through ";
    return bytes == day_from_today(-1).iso + "\r\n" || bytes.rfind(first + "\r\n", 0) == 0 ||
           bytes.rfind(in_place + day_from_today(-1).iso + "\r\n", 0) == 0 ||
           bytes.rfind(in_place + day_from_today(0).iso + "\r\n", 0) == 0;
  };
  op.check_new = [](const Tree& was, const Tree& is) {
    EXPECT_EQ(version(is, "DISP/WEEK.CLR"), "new WEEK.C1");
    EXPECT_EQ(version(is, "DISP/WEEK.BBS"), "new WEEK.B1");
    EXPECT_EQ(version(is, "DISP/SEVEN.BBS"), "new SEVEN.B2");
    EXPECT_EQ(version(is, "DISP/SEVEN.CLR"), "<absent>");
    EXPECT_EQ(version(is, "DISP/XMAS.BBS"), "new XMAS.BBS");
    EXPECT_EQ(version(is, "KDAT/XMAS.BBS"), "<absent>");
    EXPECT_EQ(version(is, "KDAT/XMAS.CLR"), "<absent>");
    EXPECT_EQ(version(is, "DISP/BULL.BBS"), "new BULL2.BBS");
    EXPECT_EQ(version(is, "DISP/OLD.CLR"), "<absent>");
    EXPECT_EQ(version(is, "DISP/OLD.BBS"), "<absent>");
    EXPECT_EQ(version(is, "DISP/TODAY.BBS"), "new TODAY.BBS");
    EXPECT_EQ(version(is, "KELPDAY.RUN"),
              testing::ran_state(day_from_today(0).iso, version(is, "KELPDAY.DAT")));
    // Two rotations written back: two alternatives each.
    const std::string after = version(is, "KELPDAY.DAT");
    ASSERT_EQ(after.size(), version(was, "KELPDAY.DAT").size());
    EXPECT_EQ(after.substr(32, 2), std::string("\x02\x00", 2));
    EXPECT_EQ(after.substr(2 * 34 + 32, 2), std::string("\x00\x00", 2));
  };
  return op;
}

// Display and data directory in one, so that the missed days go one by
// one: a copy of NEWS onto WELCOME, then on the same day a copy that
// overwrites NEWS, so that a day made again must not read the NEWS it
// already rewrote. A rotation and a move on other days; each display file
// changes once, so that a cut leaves it old or new.
Operation day_by_day_catch_up() {
  Operation op;
  op.name = "kelpday --run --catch-up, day by day";
  op.records_in_place = true;
  op.next_run_completes = true;
  op.failed_steps_stay = true;
  op.history_tells_changes = true;
  op.prepare = [](const fs::path& root) {
    const Day d3 = day_from_today(-3), d2 = day_from_today(-2), d1 = day_from_today(-1),
              d0 = day_from_today(0);
    put(root, "KELPDAY.CFG", config("DISP\\", "DISP\\"));
    put(root, "KELPDAY.RUN", day_from_today(-5).iso + "\r\n");
    const std::vector<Rec> records = {
        {"WELCOME", "NEWS", 3, 0, 0, d3.month, d3.day, 1, 0, 0},  // copy, .BBS only
        {"NEWS", "FRESH", 3, 0, 0, d3.month, d3.day, 1, 0, 0},    // then NEWS overwritten
        {"ROT", "ALT", 1, 2, d2.weekday, 0, 0, 1, 3, 1},          // on day -2's weekday
        {"XMAS", "XMASP", 2, 0, 0, d1.month, d1.day, 1, 0, 0},    // move
        {"TODAY", "TODAYP", 3, 0, 0, d0.month, d0.day, 1, 0, 0},  // copy today
    };
    std::string data;
    for (const Rec& r : records) data += r.bytes();
    put(root, "KELPDAY.DAT", data);
    for (const char* f : {"NEWS.BBS", "FRESH.BBS", "ALT.B0", "ALT.B1", "ALT.B2", "XMASP.BBS",
                          "TODAYP.BBS", "WELCOME.BBS", "ROT.BBS"}) {
      put(root, std::string("DISP/") + f, std::string("old ") + f);
    }
  };
  op.run = [](const fs::path& root, const std::vector<std::string>& env) {
    return run_in(root, env, {KELPDAY_PATH, "--run", "--catch-up"});
  };
  // KELPDAY.RUN on the way: a day before today, with the mark of the days
  // still to be made (up to yesterday), or yesterday alone; or today with
  // the digests of records an error left other than the run would.
  op.whole_between = [](const std::string& path, const std::string& bytes) {
    if (path != "KELPDAY.RUN") return false;
    const std::string last = day_from_today(-1).iso;
    if (bytes == last + "\r\n") return true;
    // Today's run made, with what it left of records that failed on the way.
    if (bytes.rfind(day_from_today(0).iso + "\r\nleft ", 0) == 0) return true;
    for (int back = 5; back >= 1; --back) {
      if (bytes.rfind(day_from_today(-back).iso + "\r\ncatch-up through " + last, 0) == 0)
        return true;
    }
    return false;
  };
  op.check_new = [](const Tree&, const Tree& is) {
    EXPECT_EQ(version(is, "DISP/WELCOME.BBS"), "old NEWS.BBS");
    EXPECT_EQ(version(is, "DISP/NEWS.BBS"), "old FRESH.BBS");
    EXPECT_EQ(version(is, "DISP/ROT.BBS"), "old ALT.B1");
    EXPECT_EQ(version(is, "DISP/XMAS.BBS"), "old XMASP.BBS");
    EXPECT_EQ(version(is, "DISP/XMASP.BBS"), "<absent>");
    EXPECT_EQ(version(is, "DISP/TODAY.BBS"), "old TODAYP.BBS");
    EXPECT_EQ(version(is, "KELPDAY.RUN"),
              testing::ran_state(day_from_today(0).iso, version(is, "KELPDAY.DAT")));
  };
  return op;
}

const std::string kImported = Rec{"NEWS", "NEWS", 1, 0, 0, 0, 0, 0xFFFF, 2, 0}.bytes() +
                              Rec{"XMAS", "XMAS", 2, 0, 0, 12, 25, 0, 0, 0}.bytes();

// --import over a schedule: the records of an exported file replace it.
Operation import() {
  Operation op;
  op.name = "kelpday --import";
  op.history_tells_data_file = true;
  op.prepare = [](const fs::path& root) {
    put(root, "KELPDAY.CFG", config("DISP\\", "KDAT\\"));
    fs::create_directories(root / "DISP");
    fs::create_directories(root / "KDAT");
    put(root, "KELPDAY.DAT", kImported);
    ASSERT_EQ(run_in(root, {}, {KELPDAY_PATH, "--export", "SCHEDULE.JSONL"}).status, 0);
    put(root, "KELPDAY.DAT", Rec{"OLD", "", 4, 0, 0, 1, 31, 0, 0, 0}.bytes());
  };
  op.run = [](const fs::path& root, const std::vector<std::string>& env) {
    return run_in(root, env, {KELPDAY_PATH, "--import", "SCHEDULE.JSONL"});
  };
  op.check_new = [](const Tree& was, const Tree& is) {
    EXPECT_EQ(version(is, "KELPDAY.DAT"), kImported);
    EXPECT_EQ(version(is, "KELPDAY.BAK"), version(was, "KELPDAY.DAT"));
  };
  return op;
}

Operation pack() {
  Operation op;
  op.name = "kdypack";
  op.history_tells_data_file = true;
  op.prepare = [](const fs::path& root) {
    put(root, "KELPDAY.DAT",
        data_record(0, 'a') + data_record(1, 'b') + data_record(0, 'c') + data_record(4, 'd') +
            data_record(2, 'e') + data_record(0, 'f'));
  };
  op.run = [](const fs::path& root, const std::vector<std::string>& env) {
    return run_in(root, env, {KDYPACK_PATH});
  };
  op.check_new = [](const Tree&, const Tree& is) {
    EXPECT_EQ(version(is, "KELPDAY.DAT"),
              data_record(1, 'b') + data_record(4, 'd') + data_record(2, 'e'));
    EXPECT_EQ(version(is, "KDYTEMP.220"), "<absent>");
  };
  return op;
}

Operation convert() {
  Operation op;
  op.name = "kdycvt";
  op.history_tells_data_file = true;
  op.prepare = [](const fs::path& root) {
    Legacy rotate{.type = 1,
                  .file_count = 3,
                  .next_index = 1,
                  .bbs_only = 0xFFFF,
                  .source_name = "NEWS",
                  .display_path = "C:\\BBS\\DISP",
                  .display_name = "NEWS"};
    Legacy move{.type = 2,
                .source_name = "XMAS",
                .display_path = "C:\\BBS\\DISP",
                .on_day = 25,
                .on_month = 12,
                .display_name = "XMAS",
                .off_day = 2,
                .off_month = 1};
    put(root, "KELPDAY.CFG", rotate.bytes() + move.bytes());
    fs::create_directories(root / "KDAT");
  };
  op.run = [](const fs::path& root, const std::vector<std::string>& env) {
    return run_in(root, env, {KDYCVT_PATH, "-sKDAT", "-lY"});
  };
  // A conversion cut short after KELPDAY.DAT took its place is done again
  // with --force, which keeps that data file as KELPDAY.BAK.
  op.next_run = [](const fs::path& root) {
    return run_in(root, {}, {KDYCVT_PATH, "--force", "-sKDAT", "-lY"});
  };
  op.kept_by_next_run = {"KELPDAY.BAK"};
  op.check_new = [](const Tree& was, const Tree& is) {
    EXPECT_EQ(version(is, "KELPDAY.CFG").size(), 124u);
    EXPECT_NE(version(is, "KELPDAY.CFG"), version(was, "KELPDAY.CFG"));
    const std::string data = version(is, "KELPDAY.DAT");
    EXPECT_GE(data.size(), 2 * 34u);
    EXPECT_EQ(data.size() % 34, 0u);
  };
  return op;
}

struct Row {
  const char* test_name;
  Operation (*make)();
};

// Every writing operation of the command line; a new one is a new row.
const Row kOperations[] = {
    {"ScheduleRun", &schedule_run},
    {"CatchUpRun", &catch_up_run},
    {"CatchUpDayByDay", &day_by_day_catch_up},
    {"Import", &import},
    {"Kdypack", &pack},
    {"Kdycvt", &convert},
};

class SweepE2e : public ::testing::TestWithParam<Row> {};

TEST_P(SweepE2e, EveryFaultPointHolds) { sweep_and_record(GetParam().make()); }

INSTANTIATE_TEST_SUITE_P(Operations, SweepE2e, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.test_name);
                         });

// The number of the n-th call of a class on a file in the shim's log; 0
// when there are fewer.
long nth_call(const std::string& log, const std::string& call_class, const std::string& file,
              int n) {
  std::istringstream in(log);
  std::string c, path;
  long at = 0;
  while (in >> c >> at >> path) {
    in.ignore(1000, '\n');
    if (c == call_class && path == file && --n == 0) return at;
  }
  return 0;
}

// A run killed between its commit and its history (or while it ends its
// journal): the next run writes the lines of what stood, once.
TEST(HistoryAfterAKill, TheNextRunTellsWhatStoodOnce) {
  struct Case {
    const char* call_class;
    const char* file;
    bool cut_short;  // the next run writes the totals line of the one cut short
  };
  const Case cases[] = {
      {"sync", "KELPDAY.HIJ", true},     // the lines of the commit, appended after it
      {"open", "KELPDAY.HIS", true},     // the history, about to take them
      {"write", "KELPDAY.HIS", true},    // its first lines
      {"unlink", "KELPDAY.HIJ", false},  // the journal, once the totals line is there
  };
  const Operation op = schedule_run();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call_class) + " " + c.file);
    ScratchDir scratch;
    const auto [root, log, old_tree, clean] = counted_run(op, scratch.path());
    ASSERT_EQ(clean.status, 0) << clean.report;
    const long at = nth_call(read_all(log), c.call_class, c.file, 1);
    ASSERT_GT(at, 0) << read_all(log);
    restore(root, old_tree);
    fs::remove(log);
    EXPECT_EQ(op.run(root, fault_env(root, {c.call_class, at, "kill"}, log, false)).status,
              128 + 9);
    EXPECT_TRUE(fs::exists(root / "KELPDAY.HIJ"));
    const RunResult again = op.run(root, {});
    EXPECT_EQ(again.status, 0) << again.report;
    EXPECT_EQ(history_violations(old_tree, snapshot(root), read_all(root / "KELPDAY.HIS")),
              std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(root / "KELPDAY.HIJ"));
    // The run cut short has its totals line, written by the next one when
    // it had not written it itself.
    EXPECT_EQ(read_all(root / "KELPDAY.HIS").find("\tcut short;") != std::string::npos,
              c.cut_short);
  }
}

// A program that replaces KELPDAY.DAT killed between its rename and its
// history: the next run tells its change once, then its own.
TEST(HistoryAfterAKill, TheNextRunTellsTheDataFileOnce) {
  struct Point {
    Operation (*make)();
    const char* call_class;
    const char* file;
    int nth;
    bool cut_short;  // the next run writes the lines from the journal's witness
  };
  // The flush of the directory after the data file's rename (after the
  // backup's, where the program keeps one), and the history about to take
  // the lines.
  const Point points[] = {
      {&import, "sync", ".", 3, true},  {&import, "open", "KELPDAY.HIS", 1, false},
      {&pack, "sync", ".", 2, true},    {&pack, "open", "KELPDAY.HIS", 1, false},
      {&convert, "sync", ".", 3, true}, {&convert, "open", "KELPDAY.HIS", 1, false},
  };
  for (const Point& p : points) {
    const Operation op = p.make();
    {
      SCOPED_TRACE(op.name + ": " + p.call_class + " " + p.file + " #" + std::to_string(p.nth));
      ScratchDir scratch;
      const auto [root, log, old_tree, clean] = counted_run(op, scratch.path());
      ASSERT_EQ(clean.status, 0) << clean.report;
      const std::string new_data = snapshot(root).at("KELPDAY.DAT");
      const long at = nth_call(read_all(log), p.call_class, p.file, p.nth);
      ASSERT_GT(at, 0) << read_all(log);
      restore(root, old_tree);
      fs::remove(log);
      EXPECT_EQ(op.run(root, fault_env(root, {p.call_class, at, "kill"}, log, false)).status,
                128 + 9);
      // Killed after its commit: the new data file stands, its lines wait.
      EXPECT_EQ(snapshot(root).at("KELPDAY.DAT"), new_data);
      EXPECT_TRUE(fs::exists(root / "KELPDAY.HIJ"));
      const RunResult again = op.next_run ? op.next_run(root) : op.run(root, {});
      EXPECT_EQ(again.status, 0) << again.report;
      const std::string history = read_all(root / "KELPDAY.HIS");
      EXPECT_EQ(data_file_history_violations(true, history), std::vector<std::string>{}) << history;
      EXPECT_FALSE(fs::exists(root / "KELPDAY.HIJ"));
      EXPECT_EQ(history.find("\tcut short;") != std::string::npos, p.cut_short) << history;
    }
  }
}

// The calls of a class in the shim's log whose file is under `dir`.
std::vector<long> calls_under(const std::string& log, const std::string& call_class,
                              const std::string& dir) {
  std::istringstream in(log);
  std::string c, path;
  long at = 0;
  std::vector<long> found;
  while (in >> c >> at >> path) {
    in.ignore(1000, '\n');
    if (c == call_class && path.rfind(dir, 0) == 0) found.push_back(at);
  }
  return found;
}

// The display and prepared files, the records and the run state.
Tree schedule_files(const Tree& t) {
  Tree out;
  for (const auto& [p, bytes] : t) {
    if (p.rfind("DISP/", 0) == 0 || p.rfind("KDAT/", 0) == 0 || p == "KELPDAY.DAT" ||
        p == "KELPDAY.RUN") {
      out.emplace(p, bytes);
    }
  }
  return out;
}

// The mark of a catch-up is on the disk before its first display file or
// prepared file changes: killed at any rename of those, the next run,
// a plain one without --catch-up, ends as one uninterrupted catch-up.
TEST(CatchUpDurableOrder, AKillAtAnyRenameOfItsFilesIsFinishedByAPlainRun) {
  for (Operation (*make)() : {&catch_up_run, &day_by_day_catch_up}) {
    const Operation op = make();
    ScratchDir scratch;
    const auto [root, log, old_tree, clean] = counted_run(op, scratch.path());
    ASSERT_EQ(clean.status, 0) << clean.report;
    const Tree uninterrupted = schedule_files(snapshot(root));
    std::vector<long> renames = calls_under(read_all(log), "rename", "DISP/");
    for (long at : calls_under(read_all(log), "rename", "KDAT/")) renames.push_back(at);
    ASSERT_GE(renames.size(), 3u) << read_all(log);
    for (const long at : renames) {
      SCOPED_TRACE(op.name + ": rename #" + std::to_string(at));
      restore(root, old_tree);
      EXPECT_EQ(op.run(root, fault_env(root, {"rename", at, "kill"}, log, false)).status, 128 + 9);
      const RunResult again = run_in(root, {}, {KELPDAY_PATH, "--run"});
      EXPECT_EQ(again.status, 0) << again.report;
      EXPECT_EQ(schedule_files(snapshot(root)), uninterrupted);
    }
  }
}

// The invariant itself, on histories that break it and one that keeps it.
TEST(DataFileHistoryViolations, TellAChangeMissingTwiceOrNotStood) {
  const auto line = [](const char* to, const char* result, bool total) {
    HistoryEntry e;
    e.time = HistoryTime{make_date(2027, 12, 25), 3, 4, 5};
    e.program = "import";
    e.type = total ? HistoryType::total : HistoryType::change;
    e.action = "import";
    e.to = to;
    e.result = result;
    return format_history_line(e);
  };
  const std::string change = line("KELPDAY.DAT", "ok", false),
                    failed = line("KELPDAY.DAT", "failed", false), total = line("", "ok", true);
  struct Case {
    const char* what;
    bool stood;
    std::string history;
    std::size_t violations;
  };
  const Case cases[] = {
      {"told once", true, change + total + change + total, 0},
      {"a failure that did not stand", false, failed + total + change + total, 0},
      {"killed before it wrote anything", false, change + total, 0},
      {"a change that stood without its line", true, total + change + total, 1},
      {"a change that stood without any line", true, change + total, 1},
      {"told twice", true, change + total + change + total + change + total, 2},
      {"a change told that did not stand", false, change + total + change + total, 1},
      {"no totals line at the end", false, change + total + change, 1},
      {"the next run's change missing", false, total, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(data_file_history_violations(c.stood, c.history).size(), c.violations);
  }
}

}  // namespace
}  // namespace kelpday::testing
