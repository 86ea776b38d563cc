#include "common/change_journal.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

HistoryTime at(int ss) { return HistoryTime{make_date(2027, 12, 25), 3, 4, ss}; }

HistoryEntry change(std::uint64_t record, std::string to, std::string result = "ok") {
  HistoryEntry e;
  e.day = "2027-12-25";
  e.record = record;
  e.name = "NEWS";
  e.action = "rotate";
  e.from = "KDAT\\NEWS.C0";
  e.to = std::move(to);
  e.result = std::move(result);
  return e;
}

HistoryEntry total(std::uint64_t records, std::uint64_t changed) {
  HistoryEntry e;
  e.type = HistoryType::total;
  e.day = "2027-12-25";
  e.records = records;
  e.changed = changed;
  return e;
}

std::string line(HistoryEntry e, int ss = 1) {
  e.time = at(ss);
  e.program = "run";
  return format_history_line(e);
}

std::string header(std::uint64_t records = 0, std::uint64_t changed = 0) {
  return journal_block("part\t72756e\t2027-12-25\t" + std::to_string(records) + "\t" +
                       std::to_string(changed) + "\t0\r\n");
}

std::string witness(const char* kind, const char* path) {
  std::string hex;
  for (const char* p = path; *p != '\0'; ++p) {
    static const char* d = "0123456789abcdef";
    hex += d[static_cast<unsigned char>(*p) >> 4];
    hex += d[*p & 15];
  }
  return std::string("witness\t") + kind + "\t1\t2\t" + hex + "\r\n";
}

std::string made(const std::vector<std::pair<std::string, HistoryEntry>>& items) {
  std::string body = "made\r\n";
  for (const auto& [w, e] : items) body += w + line(e);
  return journal_block(body);
}

std::string lines(const std::vector<HistoryEntry>& es, bool last, std::uint64_t records = 1,
                  std::uint64_t changed = 1) {
  std::string body = std::string("lines\t2027-12-25 03:04:01\t") + (last ? "1" : "0") + "\t" +
                     std::to_string(records) + "\t" + std::to_string(changed) + "\t0\r\n";
  for (const HistoryEntry& e : es) body += line(e);
  return journal_block(body);
}

// Witnesses hold for the paths that name a file that stood.
bool stood(const ChangeWitness& w) {
  return w.kind == ChangeWitness::Kind::always || w.path.find("STOOD") != std::string::npos;
}

struct Case {
  const char* name;
  std::string journal;
  std::string tail;
  std::vector<std::string> tos;  // the changes' targets written, in order; "total" for the totals
  std::uint64_t records = 0, changed = 0;  // of the totals line
};

TEST(PlanJournalFinish, WritesWhatStoodOnceAndATotalsLine) {
  const HistoryEntry a = change(0, "STOOD.CLR"), b = change(1, "LOST.CLR"),
                     c = change(2, "STOOD.BBS");
  const std::string cut = made({{witness("inode", "STOOD.CLR"), a}});
  const std::vector<Case> cases = {
      {"a commit whose first change stood",
       header() + made({{witness("inode", "STOOD.CLR"), a}, {witness("inode", "LOST.CLR"), b}}),
       "",
       {"STOOD.CLR", "total"},
       1,
       1},
      {"an unknown witness before one that holds",
       header() + made({{witness("unknown", "X"), b}, {witness("inode", "STOOD.BBS"), c}}),
       "",
       {"LOST.CLR", "STOOD.BBS", "total"},
       2,
       2},
      {"an unknown witness before a replacement that stood",
       header() + made({{witness("unknown", "X"), b}, {witness("replaced", "STOOD.BBS"), c}}),
       "",
       {"LOST.CLR", "STOOD.BBS", "total"},
       2,
       2},
      {"an unknown witness before a new file that stood",
       header() + made({{witness("unknown", "X"), b}, {witness("present", "STOOD.BBS"), c}}),
       "",
       {"LOST.CLR", "STOOD.BBS", "total"},
       2,
       2},
      {"a removal that stood alone",
       header() + made({{witness("absent", "STOOD"), a}}),
       "",
       {"STOOD.CLR", "total"},
       1,
       1},
      {"a line that names no change",
       header() + made({{witness("always", "X"), change(1, "Y", "failed")}}),
       "",
       {"Y", "total"},
       1,
       0},
      {"a made block cut by the crash",
       header(3, 2) + cut.substr(0, cut.size() - 3),
       "",
       {"total"},
       3,
       2},
      {"earlier parts count in the totals",
       header(5, 4) + made({{witness("inode", "STOOD.CLR"), a}}),
       "",
       {"STOOD.CLR", "total"},
       6,
       5},
      {"lines not in the history yet",
       header() + made({{witness("inode", "LOST.CLR"), b}}) + lines({a}, false),
       "",
       {"STOOD.CLR", "total"},
       1,
       1},
      {"lines in the history already", header() + lines({a}, false), line(a), {"total"}, 1, 1},
      {"the last lines all in the history",
       header() + lines({a, change(0, "T", "failed")}, true),
       "older\r\n" + line(a) + line(change(0, "T", "failed")),
       {},
       0,
       0},
      {"the last lines in part, a line cut",
       header() + lines({a, c}, true),
       line(a) + line(c).substr(0, 9),
       {"STOOD.BBS"},
       0,
       0},
      {"the same lines earlier are not these",
       header() + lines({a}, true),
       line(a) + "other\r\n",
       {"STOOD.CLR"},
       0,
       0},
      {"a journal that is not one", "garbage\r\n", "", {}, 0, 0},
      {"a writer's own totals that stood",
       header() +
           made({{witness("inode", "STOOD.DAT"), a}, {witness("inode", "STOOD.DAT"), total(7, 5)}}),
       "",
       {"STOOD.CLR", "total"},
       7,
       5},
      {"a writer's own totals that did not stand",
       header() +
           made({{witness("inode", "LOST.DAT"), a}, {witness("inode", "LOST.DAT"), total(7, 5)}}),
       "",
       {"total"},
       0,
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const JournalFinish f = plan_journal_finish(k.journal, k.tail, stood, at(9));
    std::vector<std::string> tos;
    for (const HistoryEntry& e : f.lines) {
      tos.push_back(e.type == HistoryType::total ? "total" : e.to);
      if (e.type != HistoryType::total) continue;
      EXPECT_EQ(e.records, k.records);
      EXPECT_EQ(e.changed, k.changed);
      EXPECT_EQ(e.result, "failed");
      EXPECT_EQ(e.reason, "cut short; its lines were written by the next program");
      EXPECT_EQ(e.program, "run");
      EXPECT_EQ(e.day, "2027-12-25");
    }
    EXPECT_EQ(tos, k.tos);
  }
}

std::string read_file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> history_tos() {
  std::vector<std::string> tos;
  read_history({}, {}, [&](const HistoryEntry& e) {
    tos.push_back(e.type == HistoryType::total ? "total " + e.result : e.to);
  });
  return tos;
}

class JournalOnDisk : public ::testing::Test {
 protected:
  testing::ScratchDir dir_;
  std::vector<std::string> warnings_;
  HistoryWarning warn_ = [this](const std::string& m) { warnings_.push_back(m); };
  HistoryNow now_ = [] { return at(7); };
};

TEST_F(JournalOnDisk, AWriterThatEndsLeavesItsLinesAndNoJournal) {
  ChangeJournal journal("run", "2027-12-25", warn_, now_);
  journal.before_commit({{change(0, "A.CLR"), ChangeWitness{}}});
  EXPECT_NE(read_file(kJournalFileName).find("made\r\n"), std::string::npos);
  journal.after_part({change(0, "A.CLR")}, {1, 1, 0});
  HistoryEntry total;
  total.type = HistoryType::total;
  journal.finish(total);
  struct stat st {};
  EXPECT_NE(::stat(kJournalFileName, &st), 0);
  EXPECT_EQ(history_tos(), (std::vector<std::string>{"A.CLR", "total ok"}));
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(JournalOnDisk, TheNextWriterFinishesOnceWhereverTheFirstWasCut) {
  // The first writer stops at each point of its journal and history: the
  // lines that stood are then in the history once, with one totals line.
  std::ofstream("A.CLR") << "new";
  struct stat st {};
  ASSERT_EQ(::stat("A.CLR", &st), 0);
  ChangeWitness w{ChangeWitness::Kind::inode, static_cast<std::uint64_t>(st.st_dev),
                  static_cast<std::uint64_t>(st.st_ino), "A.CLR"};
  for (int stop = 0; stop < 2; ++stop) {
    SCOPED_TRACE(stop);
    std::remove(kHistoryFileName);
    std::remove(kJournalFileName);
    {
      ChangeJournal journal("run", "2027-12-25", warn_, now_);
      journal.before_commit(
          {{change(0, "A.CLR"), w},
           {change(1, "B.CLR"), ChangeWitness{ChangeWitness::Kind::inode, 9, 9, "B.CLR"}}});
      if (stop >= 1) journal.after_part({change(0, "A.CLR")}, {1, 1, 0});
    }
    finish_left_journal(warn_, now_);
    finish_left_journal(warn_, now_);
    EXPECT_EQ(history_tos(), (std::vector<std::string>{"A.CLR", "total failed"}));
    EXPECT_NE(::stat(kJournalFileName, &st), 0);
  }
  EXPECT_TRUE(warnings_.empty());
}

// Each kind of witness against the files as they are.
TEST_F(JournalOnDisk, AWitnessHoldsForTheFileItNames) {
  dir_.write("NOW", "new");
  struct stat now {};
  ASSERT_EQ(::lstat(dir_.at("NOW").c_str(), &now), 0);
  const auto dev = static_cast<std::uint64_t>(now.st_dev);
  const auto ino = static_cast<std::uint64_t>(now.st_ino);
  using K = ChangeWitness::Kind;
  const struct {
    ChangeWitness w;
    bool holds;
  } cases[] = {
      {{K::inode, dev, ino, dir_.at("NOW")}, true},
      {{K::inode, dev, ino + 1, dir_.at("NOW")}, false},
      {{K::replaced, dev, ino + 1, dir_.at("NOW")}, true},  // no longer the file it replaced
      {{K::replaced, dev, ino, dir_.at("NOW")}, false},     // still the old file
      {{K::replaced, dev, ino + 1, dir_.at("GONE")}, false},
      {{K::present, 0, 0, dir_.at("NOW")}, true},
      {{K::present, 0, 0, dir_.at("GONE")}, false},
      {{K::absent, 0, 0, dir_.at("GONE")}, true},
      {{K::absent, 0, 0, dir_.at("NOW")}, false},
      {{K::unknown, dev, ino, dir_.at("NOW")}, false},
      {{K::always, 0, 0, dir_.at("GONE")}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.w.kind));
    SCOPED_TRACE(c.w.path);
    EXPECT_EQ(witness_holds(c.w), c.holds);
  }
}

TEST_F(JournalOnDisk, AWriterOfOneCommitHasItsLinesOnceEndedOrCut) {
  // A program whose commit is one file renamed into place journals its
  // change and its totals by that file; ended or cut after the commit, its
  // lines are in the history once, and its totals count what it did.
  std::ofstream("A.DAT") << "new";
  struct stat st {};
  ASSERT_EQ(::stat("A.DAT", &st), 0);
  const ChangeWitness w{ChangeWitness::Kind::inode, static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino), "A.DAT"};
  HistoryEntry pack;
  pack.action = "pack";
  pack.to = "A.DAT";
  const std::vector<HistoryEntry> own{pack, total(6, 3)};
  for (const bool ends : {true, false}) {
    SCOPED_TRACE(ends);
    std::remove(kHistoryFileName);
    {
      ChangeJournal journal("kdypack", "", warn_, now_);
      journal.before_commit(witnessed(own, w));
      if (ends) journal.finish(own);
    }
    finish_left_journal(warn_, now_);
    finish_left_journal(warn_, now_);
    std::vector<HistoryEntry> told;
    read_history({}, {}, [&](const HistoryEntry& e) { told.push_back(e); });
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].to, "A.DAT");
    EXPECT_EQ(told[0].result, "ok");
    EXPECT_EQ(told[1].type, HistoryType::total);
    EXPECT_EQ(told[1].records, 6u);
    EXPECT_EQ(told[1].changed, 3u);
    EXPECT_EQ(told[1].result, ends ? "ok" : "failed");
    EXPECT_EQ(told[1].program, "kdypack");
    EXPECT_NE(::stat(kJournalFileName, &st), 0);
  }
  EXPECT_TRUE(warnings_.empty());
}

}  // namespace
}  // namespace kelpday
