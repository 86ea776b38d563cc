#include "engine/planner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "steps/calendar.h"

namespace kelpday {
namespace {

// Sets only the names and the kind; the other fields keep the defaults of ScheduleRecord, which
// the builders below then override.
ScheduleRecord rec(std::uint16_t kind, const char* display, const char* source) {
  ScheduleRecord r;
  set_name_text(r.display_name, display);
  set_name_text(r.source_name, source);
  r.kind = kind;
  return r;
}

ScheduleRecord rotation(const char* display, const char* source, std::uint16_t file_count,
                        std::uint16_t next_index, std::uint16_t bbs_only = 0) {
  ScheduleRecord r = rec(1, display, source);
  r.file_count = file_count;
  r.next_index = next_index;
  r.bbs_only = bbs_only;
  return r;
}

// For the dated kinds, last_run_or_month holds the month to act in; for a rotation the same field
// holds the stamp of the last run. That is why this builder and the one below fill it with
// different things.
ScheduleRecord dated(std::uint16_t kind, const char* display, const char* source,
                     std::uint16_t month, std::uint16_t day, std::uint16_t bbs_only = 0) {
  ScheduleRecord r = rec(kind, display, source);
  r.last_run_or_month = month;
  r.day = day;
  r.bbs_only = bbs_only;
  return r;
}

// Takes the record by value and returns the changed copy, so it can wrap another builder inside a
// table row. The last argument is the stamp already stored, 0 for none.
ScheduleRecord with(ScheduleRecord r, std::uint16_t mode, std::uint16_t arg, std::uint16_t last) {
  r.rotation_mode = mode;
  r.rotation_arg = arg;
  r.last_run_or_month = last;
  return r;
}

// A plan as text: "copy A -> B" per operation, "write n=.. last=.." for a
// write-back, "problem: ..." for a record that cannot be carried out.
std::vector<std::string> text_of(const RecordPlan& p) {
  std::vector<std::string> lines;
  if (!p.problem.empty()) lines.push_back("problem: " + p.problem);
  for (const FileOp& op : p.ops) {
    switch (op.kind) {
      case StepKind::copy:
        lines.push_back("copy " + op.source + " -> " + op.target);
        break;
      case StepKind::move:
        lines.push_back("move " + op.source + " -> " + op.target);
        break;
      case StepKind::remove:
        lines.push_back("delete " + op.target);
        break;
      case StepKind::write_record:
        lines.push_back("?");
        break;
    }
  }
  if (p.write_back) {
    lines.push_back("write n=" + std::to_string(p.write_back->next_index) +
                    " last=" + std::to_string(p.write_back->last_run_or_month));
  }
  return lines;
}

// Both directories end with a separator because the planner joins directory, name and extension
// without adding one.
const RunSettings kSettings{"D:\\BBS\\DISP\\", "D:\\KDAT\\"};
const CivilDate kChristmas = make_date(2027, 12, 25);  // a Saturday, stamp 13872

// One row of the table. An empty plan can stand for "not due" because a due record gives at least
// one line: a problem, or an operation for the ".BBS" variant.
struct Case {
  const char* what;
  ScheduleRecord record;
  CivilDate date;
  std::vector<std::string> plan;  // empty: not due
};

TEST(Planner, OneRecordOnADate) {
  const Case cases[] = {
      {"rotation on every run",
       rotation("WELCOME", "WELC", 3, 1),
       kChristmas,
       {"copy D:\\KDAT\\WELC.C1 -> D:\\BBS\\DISP\\WELCOME.CLR",
        "copy D:\\KDAT\\WELC.B1 -> D:\\BBS\\DISP\\WELCOME.BBS", "write n=2 last=0"}},
      {"trailing blanks are padding",
       rotation("WELCOME ", "WELC    ", 2, 1),
       kChristmas,
       {"copy D:\\KDAT\\WELC.C1 -> D:\\BBS\\DISP\\WELCOME.CLR",
        "copy D:\\KDAT\\WELC.B1 -> D:\\BBS\\DISP\\WELCOME.BBS", "write n=0 last=0"}},
      {"next_index 7 installs 7 once",
       rotation("NEWS", "NEWS", 8, 7),
       kChristmas,
       {"copy D:\\KDAT\\NEWS.C7 -> D:\\BBS\\DISP\\NEWS.CLR",
        "copy D:\\KDAT\\NEWS.B7 -> D:\\BBS\\DISP\\NEWS.BBS", "write n=0 last=0"}},
      {"bbs_only 1",
       rotation("MENU", "MENU", 3, 0, 1),
       kChristmas,
       {"copy D:\\KDAT\\MENU.B0 -> D:\\BBS\\DISP\\MENU.BBS", "write n=1 last=0"}},
      {"bbs_only 0xFFFF from a DOS program",
       rotation("MENU", "MENU", 3, 0, 0xFFFF),
       kChristmas,
       {"copy D:\\KDAT\\MENU.B0 -> D:\\BBS\\DISP\\MENU.BBS", "write n=1 last=0"}},
      {"bbs_only 0x0100",
       dated(3, "XMAS", "XM", 12, 25, 0x0100),
       kChristmas,
       {"copy D:\\KDAT\\XM.BBS -> D:\\BBS\\DISP\\XMAS.BBS"}},
      {"every 7 days, due: stamped",
       with(rotation("W", "W", 3, 0), 1, 7, 13865),
       kChristmas,
       {"copy D:\\KDAT\\W.C0 -> D:\\BBS\\DISP\\W.CLR",
        "copy D:\\KDAT\\W.B0 -> D:\\BBS\\DISP\\W.BBS", "write n=1 last=13872"}},
      {"every 7 days, six days after", with(rotation("W", "W", 3, 0), 1, 7, 13866), kChristmas, {}},
      {"on Saturdays, on a Saturday",
       with(rotation("W", "W", 1, 0), 2, 6, 55),
       kChristmas,
       {"copy D:\\KDAT\\W.C0 -> D:\\BBS\\DISP\\W.CLR",
        "copy D:\\KDAT\\W.B0 -> D:\\BBS\\DISP\\W.BBS", "write n=0 last=55"}},
      {"on Sundays, on a Saturday", with(rotation("W", "W", 3, 0), 2, 0, 0), kChristmas, {}},
      {"weekday 9 never", with(rotation("W", "W", 3, 0), 2, 9, 0), kChristmas, {}},
      {"move on its date",
       dated(2, "XMAS", "XMSRC", 12, 25),
       kChristmas,
       {"move D:\\KDAT\\XMSRC.CLR -> D:\\BBS\\DISP\\XMAS.CLR",
        "move D:\\KDAT\\XMSRC.BBS -> D:\\BBS\\DISP\\XMAS.BBS"}},
      {"move the day before", dated(2, "XMAS", "XMSRC", 12, 25), make_date(2027, 12, 24), {}},
      {"copy on its date",
       dated(3, "NY", "NYSRC", 1, 1),
       make_date(2031, 1, 1),
       {"copy D:\\KDAT\\NYSRC.CLR -> D:\\BBS\\DISP\\NY.CLR",
        "copy D:\\KDAT\\NYSRC.BBS -> D:\\BBS\\DISP\\NY.BBS"}},
      {"delete needs no source name",
       dated(4, "OLD", "", 12, 25, 1),
       kChristmas,
       {"delete D:\\BBS\\DISP\\OLD.BBS"}},
      {"30 February never", dated(3, "F", "F", 2, 30), make_date(2028, 3, 1), {}},
      {"29 February in a leap year",
       dated(4, "F", "", 2, 29),
       make_date(2028, 2, 29),
       {"delete D:\\BBS\\DISP\\F.CLR", "delete D:\\BBS\\DISP\\F.BBS"}},
      {"deleted record", dated(0, "GONE", "GONE", 12, 25), kChristmas, {}},
      {"kind 9", rec(9, "NINE", "NINE"), kChristmas, {}},
      {"display name with a dot",
       rotation("A.B", "SRC", 3, 0),
       kChristmas,
       {"problem: display name 'A.B' cannot name a file: the name holds a dot"}},
      {"source name with a separator",
       dated(3, "NEWS", "..\\ETC", 12, 25),
       kChristmas,
       {"problem: source name '..\\ETC' cannot name a file: the name holds a dot"}},
      {"empty source name",
       rotation("NEWS", "", 3, 0),
       kChristmas,
       {"problem: source name '' cannot name a file: the name is empty"}},
      {"blank display name",
       dated(4, "        ", "", 12, 25),
       kChristmas,
       {"problem: display name '' cannot name a file: the name is empty"}},
      {"delete with an unsafe source name",
       dated(4, "OLD", "a:b", 12, 25, 1),
       kChristmas,
       {"delete D:\\BBS\\DISP\\OLD.BBS"}},
  };
  for (const Case& c : cases) {
    const std::optional<RecordPlan> p = plan_record(kSettings, 4, c.record, c.date);
    if (c.plan.empty()) {
      EXPECT_FALSE(p) << c.what;
      continue;
    }
    ASSERT_TRUE(p) << c.what;
    EXPECT_EQ(text_of(*p), c.plan) << c.what;
    EXPECT_EQ(p->index, 4u) << c.what;
    EXPECT_EQ(encode_record(p->record), encode_record(c.record)) << c.what;
  }
}

// The alternative is the index being installed, here 2, and not the one that follows it; the
// actions that do not rotate leave it at -1.
TEST(Planner, ActionsAndAlternatives) {
  const struct {
    ScheduleRecord record;
    Action action;
    const char* name;
    int alternative;
  } cases[] = {
      {rotation("W", "W", 3, 2), Action::rotate, "rotate", 2},
      {dated(2, "M", "M", 12, 25), Action::move, "move", -1},
      {dated(3, "C", "C", 12, 25), Action::copy, "copy", -1},
      {dated(4, "D", "", 12, 25), Action::remove, "delete", -1},
  };
  for (const auto& c : cases) {
    const std::optional<RecordPlan> p = plan_record(kSettings, 0, c.record, kChristmas);
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->action, c.action);
    EXPECT_STREQ(action_name(p->action), c.name);
    EXPECT_EQ(p->alternative, c.alternative) << c.name;
  }
}

TEST(Planner, WriteBackChangesOnlyNextIndexAndTheStamp) {
  // The last stamp is 13000 and Christmas is 13872, so 872 days have passed and the 7-day interval
  // makes the record due.
  ScheduleRecord r = with(rotation("WELCOME", "WELC", 3, 1, 0xFFFF), 1, 7, 13000);
  // "WELCOME" fills bytes 0 to 6 and its NUL is byte 7, so byte 8 is the first one that the name
  // does not use.
  r.display_name[8] = 'x';  // bytes after the NUL are kept
  // A day that no date has: a rotation must carry the field through without reading it as one.
  r.day = 0x1234;
  const std::optional<RecordPlan> p = plan_record(kSettings, 0, r, kChristmas);
  // Both are tested before use, since the record is due only if a plan came back, and a plan need
  // not hold a write-back.
  ASSERT_TRUE(p && p->write_back);
  ScheduleRecord expected = r;
  expected.next_index = 2;
  expected.last_run_or_month = day_stamp(kChristmas);
  EXPECT_EQ(encode_record(*p->write_back), encode_record(expected));
}

TEST(Planner, RunPlanHoldsTheDueRecordsInFileOrder) {
  const std::vector<ScheduleRecord> records = {
      rotation("A", "A", 3, 0),   dated(3, "NOTDUE", "N", 1, 1), dated(0, "DELETED", "D", 12, 25),
      dated(2, "B", "B", 12, 25), rotation("A.B", "X", 3, 0),    dated(4, "C", "", 12, 25),
  };
  const RunPlan plan = plan_run(kSettings, records, kChristmas);
  EXPECT_EQ(plan.records, 6u);
  EXPECT_EQ(iso_date(plan.date), "2027-12-25");
  std::vector<std::uint64_t> indexes;
  for (const RecordPlan& p : plan.due) indexes.push_back(p.index);
  EXPECT_EQ(indexes, (std::vector<std::uint64_t>{0, 3, 4, 5}));
  EXPECT_FALSE(plan.due[2].problem.empty());
  EXPECT_TRUE(plan_run(kSettings, {}, kChristmas).due.empty());
}

TEST(Planner, ARecordWithoutAStampTakesTheFormOfItsSchedule) {
  // Christmas 2027: day 13872, DOS stamp 37 + 358 = 395.
  const ScheduleRecord fresh = with(rotation("NEW", "NEW", 3, 0), 1, 7, 0);
  // The stored value decides the form: 13000 is taken as a day count, and 300 in the next record
  // as a DOS stamp.
  const ScheduleRecord ours = with(rotation("OURS", "OURS", 3, 0), 1, 7, 13000);
  const ScheduleRecord dos = with(rotation("DOS", "DOS", 3, 0), 1, 7, 300);
  // Only the record without a stamp depends on its neighbours. Alone it takes the DOS form, beside
  // day counts it takes a day count, and one DOS stamp in the schedule is enough to turn it to
  // DOS, while the record already holding a day count keeps its own form.
  const struct {
    const char* what;
    std::vector<ScheduleRecord> records;
    std::vector<std::uint16_t> stamps;
  } cases[] = {
      {"only new records", {fresh, fresh}, {395, 395}},
      {"beside day counts", {fresh, ours}, {13872, 13872}},
      {"beside a DOS stamp", {ours, fresh, dos}, {13872, 395, 395}},
  };
  for (const auto& c : cases) {
    const RunPlan plan = plan_run(kSettings, c.records, kChristmas);
    std::vector<std::uint16_t> stamps;
    // Every record here is a rotation that is due, so each plan holds a write-back.
    for (const RecordPlan& p : plan.due) stamps.push_back(p.write_back->last_run_or_month);
    EXPECT_EQ(stamps, c.stamps) << c.what;
  }
}

TEST(Planner, NextIndexAdvancesByFileCount) {
  struct Case {
    std::uint16_t next_index, file_count, after;
  } cases[] = {
      {0, 1, 0}, {0, 2, 1}, {1, 2, 0}, {1, 3, 2}, {2, 3, 0},     {2, 9, 0}, {0, 0, 1},
      {1, 0, 2}, {2, 0, 0}, {7, 3, 0}, {7, 9, 0}, {65535, 0, 0}, {1, 1, 0}, {0, 65535, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_alternative(c.next_index, c.file_count), c.after)
        << c.next_index << " of " << c.file_count;
  }
}

TEST(Planner, SettingsComeFromTheConfiguration) {
  ConfigRecord c;
  set_path_text(c.display_path, "C:\\SF\\DISP\\");
  set_path_text(c.data_path, "KDAT\\");
  // A relative directory such as "KDAT\\" is taken over as it is, with no drive or base put before
  // it.
  const RunSettings s = run_settings(c);
  EXPECT_EQ(s.display_path, "C:\\SF\\DISP\\");
  EXPECT_EQ(s.data_path, "KDAT\\");
  // The display directory comes first, and the comparison holds the order fixed.
  EXPECT_EQ(changed_directories(s), (std::vector<std::string>{"C:\\SF\\DISP\\", "KDAT\\"}));
}

}  // namespace
}  // namespace kelpday
