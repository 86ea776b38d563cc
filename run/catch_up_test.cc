// Catch-up and the agenda against daily runs: a random schedule (fixed seed)
// run on the disk day by day over three months, foreseen by the agenda, and
// made up by one catch-up, must agree step for step and byte for byte.
#include "run/catch_up.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <random>

#include "commit/disk_probe.h"
#include "commit/run_state.h"
#include "engine/agenda.h"
#include "steps/calendar.h"
#include "tests/reference/bbs_fixture.h"

namespace kelpday::testing {
namespace {

TEST(CatchUpSpan, MissedDaysSinceTheLastRun) {
  const CivilDate today = make_date(2028, 3, 1);
  struct Case {
    std::optional<CivilDate> last;
    const char* first;
    long days, left_out;
    bool set_back;
  } cases[] = {
      {std::nullopt, "2028-03-01", 0, 0, false},
      {make_date(2028, 3, 1), "2028-03-01", 0, 0, false},   // ran today already
      {make_date(2028, 2, 29), "2028-03-01", 0, 0, false},  // yesterday
      {make_date(2028, 2, 27), "2028-02-28", 2, 0, false},
      {make_date(2027, 3, 1), "2027-03-02", 365, 0, false},
      {make_date(2027, 2, 28), "2027-03-01", 366, 0, false},
      {make_date(2027, 2, 27), "2027-03-01", 366, 1, false},
      {make_date(1990, 1, 1), "2027-03-01", 366, 13938 - 366, false},
      {make_date(2028, 3, 2), "2028-03-01", 0, 0, true},
  };
  for (const Case& c : cases) {
    const CatchUpSpan span = catch_up_span(c.last, today);
    const std::string what = c.last ? iso_date(*c.last) : "none";
    EXPECT_EQ(iso_date(span.first), c.first) << what;
    EXPECT_EQ(span.days, c.days) << what;
    EXPECT_EQ(span.left_out, c.left_out) << what;
    EXPECT_EQ(span.clock_set_back, c.set_back) << what;
  }
}

TEST(RunState, OneDateOnALine) {
  EXPECT_EQ(format_run_state(make_date(2027, 12, 25)), "2027-12-25\r\n");
  EXPECT_EQ(iso_date(parse_run_state("2027-12-25\r\n").value()), "2027-12-25");
  EXPECT_EQ(iso_date(parse_run_state("  2028-02-29\n").value()), "2028-02-29");
  for (const char* bad : {"", "2027-02-29", "2027-13-01", "27-12-25", "2027-12-25x", "0000-01-01",
                          "2027-12-25\r\n2027-12-26\r\n"}) {
    EXPECT_FALSE(parse_run_state(bad)) << bad;
  }
  ScratchDir dir;
  EXPECT_FALSE(read_run_state().present);
  std::string reason;
  ASSERT_TRUE(write_run_state(make_date(2027, 1, 4), reason)) << reason;
  EXPECT_EQ(dir.read(kRunStateFileName), "2027-01-04\r\n");
  const RunStateRead state = read_run_state();
  EXPECT_TRUE(state.present);
  EXPECT_EQ(iso_date(state.date.value()), "2027-01-04");
  dir.write(kRunStateFileName, "soon");
  EXPECT_EQ(read_run_state().problem, "KELPDAY.RUN: not a date as YYYY-MM-DD");
}

TEST(RunState, MarksOfACatchUpReadBack) {
  PendingCatchUp files_coming = catch_up_mark(make_date(2027, 12, 24));
  PendingCatchUp in_place =
      files_in_place_mark(make_date(2027, 12, 24), make_date(2027, 12, 23), {});
  // A day made on the disk: its steps known carried out, and two commits.
  PendingCatchUp making = catch_up_mark(make_date(2027, 12, 24));
  making.making = make_date(2027, 12, 22);
  making.in_place = {{3, 0}, {3, 1}};
  making.commits = {{{{5, 0}, {ChangeWitness::Kind::replaced, 2049, 77, "DISP/NEWS.BBS"}},
                     {{12345678901, 2}, {ChangeWitness::Kind::absent, 0, 0, "KDAT/XMAS.BBS"}}},
                    {}};
  ScheduleRecord r = rotation("NEWS", "N", 3, 2);
  r.last_run_or_month = 0x0201;
  in_place.records = {{0, rotation("NEWS", "N", 3, 1), r},
                      {12345678901, rotation("MENU", "M", 2, 0), rotation("MENU", "M", 2, 1)}};
  in_place.moves = {{"KDAT\\NEWS.BBS", "DISP\\NEWS.BBS"}, {"KDAT\\A B.CLR", "DISP\\A B.CLR"}};
  in_place.removals = {"KDAT\\XMAS.BBS", "DISP\\OLD NAME.CLR"};
  const CivilDate date = make_date(2027, 12, 21);
  EXPECT_EQ(format_run_state(date, files_coming), "2027-12-21\r\ncatch-up through 2027-12-24\r\n");
  const std::string text = format_run_state(date, in_place);
  EXPECT_EQ(text.substr(0, text.find("record 1")),
            "2027-12-21\r\ncatch-up through 2027-12-24, files in place through 2027-12-23\r\n"
            "record 0 4E45575300000000004E000000000000000001000000000000000000000003000100 "
            "4E45575300000000004E000000000000000001000000000001020000000003000200\r\n");
  EXPECT_EQ(format_run_state(date, making),
            "2027-12-21\r\ncatch-up through 2027-12-24, making 2027-12-22\r\n"
            "in place 3 0\r\nin place 3 1\r\ncommit\r\n"
            "step 5 0\twitness\treplaced\t2049\t77\t444953502f4e4557532e424253\r\n"
            "step 12345678901 2\twitness\tabsent\t0\t0\t4b4441542f584d41532e424253\r\ncommit\r\n");
  {
    const RunStateRead read = parse_run_state_file(format_run_state(date, making));
    ASSERT_TRUE(read.pending && read.pending->making) << read.problem;
    EXPECT_EQ(iso_date(*read.pending->making), "2027-12-22");
    EXPECT_FALSE(read.pending->files_in_place);
    EXPECT_EQ(read.pending->in_place.size(), 2u);
    ASSERT_EQ(read.pending->commits.size(), 2u);
    ASSERT_EQ(read.pending->commits[0].size(), 2u);
    EXPECT_EQ(read.pending->commits[0][1].place.record, 12345678901u);
    EXPECT_EQ(read.pending->commits[0][1].place.op, 2u);
    EXPECT_EQ(read.pending->commits[0][0].witness.path, "DISP/NEWS.BBS");
    EXPECT_EQ(read.pending->commits[0][0].witness.ino, 77u);
    EXPECT_TRUE(read.pending->commits[1].empty());
  }
  for (const PendingCatchUp& p : {files_coming, in_place}) {
    const RunStateRead read = parse_run_state_file(format_run_state(date, p));
    ASSERT_TRUE(read.pending) << read.problem;
    EXPECT_EQ(iso_date(read.date.value()), "2027-12-21");
    EXPECT_EQ(iso_date(read.pending->through), "2027-12-24");
    EXPECT_EQ(read.pending->files_in_place, p.files_in_place);
    ASSERT_EQ(read.pending->records.size(), p.records.size());
    for (std::size_t i = 0; i < p.records.size(); ++i) {
      EXPECT_EQ(read.pending->records[i].index, p.records[i].index);
      EXPECT_EQ(encode_record(read.pending->records[i].was), encode_record(p.records[i].was));
      EXPECT_EQ(encode_record(read.pending->records[i].now), encode_record(p.records[i].now));
    }
    EXPECT_EQ(read.pending->moves, p.moves);
    EXPECT_EQ(read.pending->removals, p.removals);
  }
  EXPECT_NE(text.find("\r\nmove KDAT\\A B.CLR\tDISP\\A B.CLR\r\nremove KDAT\\XMAS.BBS\r\n"),
            std::string::npos);
  EXPECT_EQ(iso_date(parse_run_state_file(text).pending->in_place_through), "2027-12-23");
  // Anything else is not a state a run can go on from.
  const std::string in_place_mark =
      "2027-12-21\r\ncatch-up through 2027-12-24, files in place through 2027-12-23\r\n";
  const std::string making_mark =
      "2027-12-21\r\ncatch-up through 2027-12-24, making 2027-12-22\r\n";
  for (const std::string& bad : std::vector<std::string>{
           "2027-12-21\r\ncatch-up\r\n", "2027-12-21\r\ncatch-up through 2027-13-01\r\n",
           "2027-12-21\r\ncatch-up through 2027-12-24\r\nrecord 0 00\r\n",
           in_place_mark + "record 0 " + std::string(68, '0') + "\r\n",  // one record, not two
           "2027-12-21\r\ncatch-up through 2027-12-24, files in place\r\n",
           in_place_mark + "record x 00\r\n", in_place_mark + "remove \r\n",
           in_place_mark + "hello\r\n",
           // A move without both names, one after a remove line.
           in_place_mark + "move KDAT\\X.BBS\r\n", in_place_mark + "move \tDISP\\X.BBS\r\n",
           in_place_mark + "move KDAT\\X.BBS\t\r\n",
           in_place_mark + "remove KDAT\\Y.BBS\r\nmove KDAT\\X.BBS\tDISP\\X.BBS\r\n",
           // The day being made is not the day after the records' date, a
           // step outside a commit, a step known done after a commit, a
           // witness that is not one.
           "2027-12-21\r\ncatch-up through 2027-12-24, making 2027-12-23\r\n",
           making_mark + "step 1 0\twitness\tabsent\t0\t0\t41\r\n",
           making_mark + "commit\r\nin place 1 0\r\n",
           making_mark + "commit\r\nstep 1 0\twitness\tgone\t0\t0\t41\r\n",
           making_mark + "commit\r\nstep 1\twitness\tabsent\t0\t0\t41\r\n",
           making_mark + "record 0 " + std::string(137, '0') + "\r\n",
           // A record line after a remove line.
           in_place_mark + "remove KDAT\\X.BBS\r\nrecord 0 " + std::string(68, '0') + " " +
               std::string(68, '0') + "\r\n"}) {
    const RunStateRead read = parse_run_state_file(bad);
    EXPECT_FALSE(read.pending) << bad;
    EXPECT_FALSE(read.date) << bad;
    EXPECT_EQ(read.problem, "KELPDAY.RUN: not a date as YYYY-MM-DD") << bad;
  }
}

TEST(RunState, ANameThatCannotBeTheFileIsTold) {
  ScratchDir dir;
  dir.mkdir(kRunStateFileName);
  RunStateRead state = read_run_state();
  EXPECT_TRUE(state.present);
  EXPECT_FALSE(state.date);
  EXPECT_EQ(state.problem, "KELPDAY.RUN: Is a directory");
  std::filesystem::remove(dir.at(kRunStateFileName));
  dir.write("kelpday.run", "2027-01-01\r\n");
  dir.write("Kelpday.Run", "2027-01-02\r\n");
  state = read_run_state();
  EXPECT_TRUE(state.present);
  EXPECT_FALSE(state.date);
  EXPECT_NE(state.problem.find("ambiguous"), std::string::npos) << state.problem;
}

// The first day of the span, and how many days it has.
const CivilDate kFirst = make_date(2027, 1, 1);
constexpr long kDays = 90;

class Differential : public ScratchBbs {
 protected:
  // A random schedule over few names, so that records share display and
  // prepared files; some alternatives and prepared files are missing.
  void lay_out(unsigned seed) {
    std::filesystem::remove_all(dir_.at("DISP"));
    std::filesystem::remove_all(dir_.at("KDAT"));
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return testing::pick(rng, n); };
    const std::vector<ScheduleRecord> records = random_records(rng, 40);
    write_records(records);
    for (const char* s : kSourceNames) {
      for (const char* ext :
           {".C0", ".C1", ".C2", ".C3", ".B0", ".B1", ".B2", ".B3", ".CLR", ".BBS"}) {
        if (pick(5) != 0)
          dir_.write(std::string("KDAT/") + s + ext,
                     std::string(s) + ext + "#" + std::to_string(pick(1000)));
      }
    }
    for (const char* d : kDisplayNames) {
      if (pick(2) != 0) dir_.write(std::string("DISP/") + d + ".CLR", std::string("old ") + d);
    }
    dir_.write("DISP/INFO.BBS", "read-only info");
    ::chmod(dir_.at("DISP/INFO.BBS").c_str(), 0444);
  }

  static std::string describe(const RecordPlan& p, const RecordOutcome& o) {
    std::string text = "#" + std::to_string(p.index) + " " + action_name(p.action) + " " +
                       std::to_string(p.alternative) + (o.failed ? " fails: " + o.reason : "");
    for (const Step& s : o.steps) {
      text += " | " + std::to_string(static_cast<int>(s.kind)) + "/" +
              std::to_string(s.result == StepResult::done ? 0 : static_cast<int>(s.result)) + " " +
              s.target;
    }
    return text;
  }
};

TEST_F(Differential, DailyRunsAgendaAndCatchUpAgree) {
  for (unsigned seed : {7u, 2027u, 31337u}) {
    SCOPED_TRACE(seed);
    // Daily runs on the disk.
    lay_out(seed);
    std::vector<std::string> daily;
    for (long i = 0; i < kDays; ++i) {
      const CivilDate date = add_days(kFirst, i);
      File data;
      ASSERT_TRUE(data.open(kDataFileName, "rb+"));
      const RunPlan plan = plan_run(settings_, read_schedule(data).records, date);
      DiskFiles files;
      DataFileRecords store(data);
      const RunOutcome out = execute_plan(plan, files, store);
      for (std::size_t r = 0; r < out.records.size(); ++r) {
        daily.push_back(iso_date(date) + " " + describe(plan.due[r], out.records[r]));
      }
    }
    const auto after_daily = tree();
    std::size_t failures = 0;
    for (const std::string& line : daily) failures += line.find(" fails: ") != std::string::npos;
    EXPECT_GT(failures, 0u);        // the schedule meets missing files
    EXPECT_GT(daily.size(), 200u);  // and does a good deal

    // The agenda from the same start, on the model.
    lay_out(seed);
    const auto start = tree();
    std::vector<std::string> agenda;
    File data;
    ASSERT_TRUE(data.open(kDataFileName, "rb+"));
    const std::vector<ScheduleRecord> records = read_schedule(data).records;
    DiskProbe probe;
    std::vector<ScheduleRecord> planned = records;
    make_agenda(settings_, records, kFirst, kDays, probe, [&](const AgendaEntry& e) {
      if (!e.date) return;
      const RecordPlan p = *plan_record(settings_, e.record, planned[e.record], *e.date);
      if (p.write_back && !e.fails) planned[e.record] = *p.write_back;
      agenda.push_back(iso_date(*e.date) + " " + describe(p, *e.outcome));
    });
    EXPECT_EQ(agenda, daily);
    EXPECT_EQ(tree(), start);  // the agenda changes nothing

    // One catch-up over the same days.
    std::vector<ScheduleRecord> caught = records;
    const CatchUpSpan span = catch_up_span(add_days(kFirst, -1), add_days(kFirst, kDays));
    ASSERT_EQ(span.days, kDays);
    DataFileRecords store(data);
    const CatchUpResult result = catch_up_on_disk(settings_, caught, store, span);
    EXPECT_TRUE(result.on_model);
    EXPECT_FALSE(result.stopped) << result.reason;
    std::vector<std::string> made_up;
    for (const CaughtUpDay& day : result.days) {
      for (std::size_t r = 0; r < day.outcome.records.size(); ++r) {
        made_up.push_back(iso_date(day.plan.date) + " " +
                          describe(day.plan.due[r], day.outcome.records[r]));
      }
    }
    EXPECT_EQ(made_up, daily);
    data.close();
    // The catch-up records the last day it made up.
    EXPECT_EQ(dir_.read(kRunStateFileName), format_run_state(add_days(kFirst, kDays - 1)));
    std::filesystem::remove(dir_.at(kRunStateFileName));
    EXPECT_EQ(tree(), after_daily);
    EXPECT_EQ(encode_record(caught.back()), encode_record(stored().back()));
  }
}

TEST_F(Differential, OneDirectoryForBothFallsBackToDayByDay) {
  // A copy online of NEWS onto WELCOME, then a rotation that overwrites
  // NEWS: WELCOME ends with what NEWS held at the start, which the model
  // cannot copy after NEWS is replaced, so the days go one by one.
  settings_ = {"DISP\\", "DISP\\"};
  write_records({dated(3, "WELCOME", "NEWS", 1, 1, 1), rotation("NEWS", "ALT", 3, 0, 1)});
  dir_.write("DISP/NEWS.BBS", "news at start");
  dir_.write("DISP/ALT.B0", "alt 0");
  dir_.write("DISP/ALT.B1", "alt 1");
  dir_.write("DISP/ALT.B2", "alt 2");
  const auto start = tree();
  for (long i = 0; i < 4; ++i) run_on(add_days(kFirst, i));
  const auto after_daily = tree();
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "news at start");
  EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "alt 0");

  for (const auto& [name, bytes] : start) dir_.write(name, bytes);
  File data;
  ASSERT_TRUE(data.open(kDataFileName, "rb+"));
  std::vector<ScheduleRecord> records = read_schedule(data).records;
  CatchUpSpan span;
  span.first = kFirst;
  span.days = 4;
  DataFileRecords store(data);
  const CatchUpResult result = catch_up_on_disk(settings_, records, store, span);
  EXPECT_FALSE(result.on_model);
  EXPECT_EQ(result.days.size(), 4u);
  data.close();
  EXPECT_EQ(dir_.read(kRunStateFileName), format_run_state(add_days(kFirst, 3)));
  std::filesystem::remove(dir_.at(kRunStateFileName));
  EXPECT_EQ(tree(), after_daily);
}

// The data file, failing its n-th write (from 1) as a disk would.
class FailingStore : public DurableRecords {
 public:
  FailingStore(File& file, int fail_at) : disk_(file), fail_at_(fail_at) {}
  bool write(std::uint64_t index, const ScheduleRecord& record, std::string& reason) override {
    if (++writes_ == fail_at_) {
      reason = "KELPDAY.DAT: Input/output error";
      return false;
    }
    return disk_.write(index, record, reason);
  }
  bool flush(std::string& reason) override { return disk_.flush(reason); }

 private:
  DataFileRecords disk_;
  int fail_at_;
  int writes_ = 0;
};

class CutShort : public ScratchBbs {
 protected:
  // A rotation on every run, a move on 2 January, a delete on 3 January.
  void lay_out() {
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      std::filesystem::remove_all(e.path());
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    write_records({rotation("WELCOME", "WELC", 3, 0), dated(2, "XMAS", "XMAS", 1, 2),
                   dated(4, "OLD", "", 1, 3)});
    prepare_alternatives("WELC", 3);
    dir_.write("KDAT/XMAS.CLR", "xmas clr");
    dir_.write("KDAT/XMAS.BBS", "xmas bbs");
    dir_.write("DISP/OLD.CLR", "old clr");
    dir_.write("DISP/OLD.BBS", "old bbs");
  }
  std::map<std::string, std::string> files() const {
    auto t = tree();
    t.erase(kRunStateFileName);
    return t;
  }
  // The four days from kFirst made up, all at once on the model.
  void catch_up_four_days_on_the_model() {
    File data;
    ASSERT_TRUE(data.open(kDataFileName, "rb+"));
    std::vector<ScheduleRecord> records = read_schedule(data).records;
    DataFileRecords store(data);
    CatchUpSpan span;
    span.first = kFirst;
    span.days = 4;
    const CatchUpResult result = catch_up_on_disk(settings_, records, store, span);
    ASSERT_FALSE(result.stopped) << result.reason;
    EXPECT_TRUE(result.on_model);
    data.close();
  }
};

TEST_F(CutShort, ACatchUpStoppedAfterItsFilesIsFinishedByTheNextRun) {
  lay_out();
  for (long i = 0; i < 5; ++i) run_grouped_on(add_days(kFirst, i));
  const auto daily = files();

  lay_out();
  CatchUpSpan span;
  span.first = kFirst;
  span.days = 4;
  {
    File data;
    ASSERT_TRUE(data.open(kDataFileName, "rb+"));
    std::vector<ScheduleRecord> records = read_schedule(data).records;
    FailingStore store(data, 1);
    const CatchUpResult result = catch_up_on_disk(settings_, records, store, span);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.stop, CatchUpStop::data_file);
    EXPECT_EQ(result.reason, "KELPDAY.DAT: Input/output error");
  }
  // The display files are ahead of the records, the mark says what is left.
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELC.B0");
  EXPECT_EQ(stored()[0].next_index, 0);
  EXPECT_TRUE(dir_.exists("KDAT/XMAS.BBS"));
  const RunStateRead state = read_run_state();
  ASSERT_TRUE(state.pending) << state.problem;
  EXPECT_EQ(iso_date(state.date.value()), "2026-12-31");
  EXPECT_TRUE(state.pending->files_in_place);
  EXPECT_EQ(state.pending->records.size(), 1u);
  // The move is a rename, made once the mark stands.
  EXPECT_EQ(state.pending->moves,
            (std::vector<std::pair<std::string, std::string>>{
                {"KDAT\\XMAS.CLR", "DISP\\XMAS.CLR"}, {"KDAT\\XMAS.BBS", "DISP\\XMAS.BBS"}}));
  EXPECT_EQ(state.pending->removals, (std::vector<std::string>{"DISP\\OLD.CLR", "DISP\\OLD.BBS"}));
  EXPECT_TRUE(dir_.exists("DISP/OLD.BBS"));
  EXPECT_FALSE(dir_.exists("DISP/XMAS.BBS"));

  // The next run finishes it first, then runs its own day.
  File data;
  ASSERT_TRUE(data.open(kDataFileName, "rb+"));
  std::vector<ScheduleRecord> records = read_schedule(data).records;
  DataFileRecords store(data);
  const CatchUpResult finished = finish_catch_up(settings_, records, store, state);
  EXPECT_FALSE(finished.stopped) << finished.reason;
  EXPECT_EQ(encode_record(records[0]), encode_record(stored()[0]));
  EXPECT_EQ(dir_.read(kRunStateFileName), "2027-01-04\r\n");
  data.close();
  run_grouped_on(add_days(kFirst, 4));
  EXPECT_EQ(files(), daily);
}

// A file the missed days move is renamed into place, as a daily run
// renames it, when the rename gives what the copy would: not a file of
// two names, whose other name keeps the bytes, nor a link, which would be
// moved itself.
TEST_F(CutShort, AFileMovedIsRenamedWhenTheRenameGivesWhatACopyWould) {
  struct Case {
    const char* what;
    const char* other_name;  // a second name of KDAT/XMAS.BBS
    bool link;               // KDAT/XMAS.BBS a symbolic link to it
    bool renamed;
  };
  const Case cases[] = {{"a file of one name", nullptr, false, true},
                        {"a file of two names", "KDAT/SAME.TXT", false, false},
                        {"a link", "KDAT/TARGET.TXT", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out();
    if (c.other_name != nullptr) {
      const std::string xmas = dir_.at("KDAT/XMAS.BBS"), other = dir_.at(c.other_name);
      if (c.link) {
        std::filesystem::rename(xmas, other);
        std::filesystem::create_symlink(other, xmas);
      } else {
        std::filesystem::create_hard_link(xmas, other);
      }
    }
    struct stat was {};
    ASSERT_EQ(::lstat(dir_.at("KDAT/XMAS.BBS").c_str(), &was), 0);
    catch_up_four_days_on_the_model();
    EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "xmas bbs");
    EXPECT_FALSE(dir_.exists("KDAT/XMAS.BBS"));
    if (c.other_name != nullptr) {
      EXPECT_EQ(dir_.read(c.other_name), "xmas bbs");
    }
    struct stat is {};
    ASSERT_EQ(::lstat(dir_.at("DISP/XMAS.BBS").c_str(), &is), 0);
    EXPECT_TRUE(S_ISREG(is.st_mode));
    EXPECT_EQ(is.st_ino == was.st_ino, c.renamed);
  }
}

// A prepared file that one day copies and a later day moves: the move is
// a rename once its copy is made, as the daily runs would leave the files.
TEST_F(CutShort, AFileCopiedThenMovedIsRenamedOnceItsCopyIsMade) {
  const auto lay_out_copy = [this] {
    lay_out();
    write_records({dated(3, "XCOPY", "XMAS", 1, 1), dated(2, "XMAS", "XMAS", 1, 2)});
  };
  lay_out_copy();
  for (long i = 0; i < 4; ++i) run_grouped_on(add_days(kFirst, i));
  const auto daily = files();

  lay_out_copy();
  struct stat was {};
  ASSERT_EQ(::stat(dir_.at("KDAT/XMAS.BBS").c_str(), &was), 0);
  catch_up_four_days_on_the_model();
  EXPECT_EQ(files(), daily);
  struct stat copy {
  }, moved{};
  ASSERT_EQ(::stat(dir_.at("DISP/XCOPY.BBS").c_str(), &copy), 0);
  ASSERT_EQ(::stat(dir_.at("DISP/XMAS.BBS").c_str(), &moved), 0);
  EXPECT_EQ((copy.st_ino == was.st_ino) + (moved.st_ino == was.st_ino), 1);
}

TEST_F(CutShort, ARecordChangedSinceTheCutIsLeftAsItIs) {
  lay_out();
  CatchUpSpan span;
  span.first = kFirst;
  span.days = 4;
  {
    File data;
    ASSERT_TRUE(data.open(kDataFileName, "rb+"));
    std::vector<ScheduleRecord> records = read_schedule(data).records;
    FailingStore store(data, 1);
    ASSERT_TRUE(catch_up_on_disk(settings_, records, store, span).stopped);
  }
  // Packed (or imported) before the next run: record 0 is another one now.
  const std::vector<ScheduleRecord> packed = {dated(4, "OLD", "", 1, 3),
                                              rotation("MENU", "MENU", 3, 1)};
  write_records(packed);
  File data;
  ASSERT_TRUE(data.open(kDataFileName, "rb+"));
  std::vector<ScheduleRecord> records = read_schedule(data).records;
  DataFileRecords store(data);
  const CatchUpResult finished = finish_catch_up(settings_, records, store, read_run_state());
  EXPECT_FALSE(finished.stopped) << finished.reason;
  EXPECT_EQ(finished.left_as_they_are, std::vector<std::uint64_t>{0});
  data.close();
  ASSERT_EQ(stored().size(), 2u);
  for (std::size_t i = 0; i < packed.size(); ++i)
    EXPECT_EQ(encode_record(stored()[i]), encode_record(packed[i]));
  EXPECT_EQ(dir_.read(kRunStateFileName), "2027-01-04\r\n");
}

TEST_F(CutShort, ADayByDayCatchUpStoppedOnDayThreeRecordsDayTwo) {
  // One directory for both: the days go one by one (see above). The
  // rotation writes its record back once a day; the third write fails.
  settings_ = {"DISP\\", "DISP\\"};
  write_records({dated(3, "WELCOME", "NEWS", 1, 1, 1), rotation("NEWS", "ALT", 3, 0, 1)});
  dir_.write("DISP/NEWS.BBS", "news at start");
  for (const char* alt : {"ALT.B0", "ALT.B1", "ALT.B2"})
    dir_.write(std::string("DISP/") + alt, alt);
  CatchUpSpan span;
  span.first = kFirst;
  span.days = 5;
  File data;
  ASSERT_TRUE(data.open(kDataFileName, "rb+"));
  std::vector<ScheduleRecord> records = read_schedule(data).records;
  FailingStore store(data, 3);
  const CatchUpResult result = catch_up_on_disk(settings_, records, store, span);
  EXPECT_FALSE(result.on_model);
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.days.size(), 3u);
  const RunStateRead state = read_run_state();
  ASSERT_TRUE(state.date) << state.problem;
  EXPECT_EQ(iso_date(*state.date), "2027-01-02");
  // Day 3's files are in place, its record is still to be written.
  EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "ALT.B2");
  EXPECT_EQ(stored()[1].next_index, 2);
  ASSERT_TRUE(state.pending);
  EXPECT_EQ(iso_date(state.pending->in_place_through), "2027-01-03");
  // The next run writes day 3's record, then makes days 4 and 5.
  DataFileRecords disk(data);
  const CatchUpResult finished = finish_catch_up(settings_, records, disk, state);
  EXPECT_FALSE(finished.stopped) << finished.reason;
  EXPECT_EQ(stored()[1].next_index, 2);
  EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "ALT.B1");
  EXPECT_EQ(dir_.read(kRunStateFileName), "2027-01-05\r\n");
}

}  // namespace
}  // namespace kelpday::testing
