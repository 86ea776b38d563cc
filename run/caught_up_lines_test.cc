#include "run/caught_up_lines.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/scratch_dir.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

std::string read_file(const char* name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const char* name) {
  struct stat st {};
  return ::stat(name, &st) == 0;
}

// A day of one rotation into a display file named for the day.
struct Day {
  RunPlan plan;
  RunOutcome outcome;
};
Day rotation_on(int day) {
  Day d;
  d.plan.date = make_date(2027, 12, day);
  RecordPlan& p = d.plan.due.emplace_back();
  p.index = 3;
  p.action = Action::rotate;
  Step s;
  s.kind = StepKind::copy;
  s.result = StepResult::done;
  s.source = "KDAT\\NEWS.C0";
  s.target = "DISP\\D" + std::to_string(day) + ".CLR";
  d.outcome.records.push_back(RecordOutcome{{s}, false, {}});
  return d;
}

// The history's lines as "DAY TO" (a change) or "DAY total".
std::vector<std::string> told() {
  std::vector<std::string> out;
  std::istringstream in(read_file(kHistoryFileName));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::optional<HistoryEntry> e = parse_history_line(line);
    if (!e) {
      out.push_back("bad: " + line);
    } else {
      out.push_back(e->day + " " + (e->type == HistoryType::total ? std::string("total") : e->to));
    }
  }
  return out;
}

class CaughtUpLinesOnDisk : public ::testing::Test {
 protected:
  testing::ScratchDir dir_;
  std::vector<std::string> warnings_;
  HistoryWarning warn_ = [this](const std::string& m) { warnings_.push_back(m); };
  HistoryNow now_ = [] { return HistoryTime{make_date(2027, 12, 30), 3, 4, 5}; };
};

TEST_F(CaughtUpLinesOnDisk, EachDayEndsWithItsTotalsOnceTheDaysStand) {
  {
    CaughtUpLines lines(warn_, now_);
    lines.add_day(rotation_on(1).plan, rotation_on(1).outcome);
    // Days that are not made after all leave nothing.
    lines.discard();
    for (int day : {2, 3}) lines.add_day(rotation_on(day).plan, rotation_on(day).outcome);
    lines.make_durable();
    EXPECT_FALSE(exists(kHistoryFileName));
    EXPECT_NE(read_file(kCaughtUpLinesFileName).find("D3.CLR"), std::string::npos);
    lines.to_history();
  }
  EXPECT_EQ(told(), (std::vector<std::string>{"2027-12-02 DISP\\D2.CLR", "2027-12-02 total",
                                              "2027-12-03 DISP\\D3.CLR", "2027-12-03 total"}));
  EXPECT_FALSE(exists(kCaughtUpLinesFileName));
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(CaughtUpLinesOnDisk, AWriterCutWhileCopyingIsFinishedWithEveryLineOnce) {
  // The copy cut after each whole line of the file, and another writer's
  // line after it: finishing writes the rest of the days once. The last day
  // is today's run made with them, under its own program.
  std::string spool;
  {
    CaughtUpLines lines(warn_, now_);
    for (int day : {1, 2}) lines.add_day(rotation_on(day).plan, rotation_on(day).outcome);
    lines.add_day(rotation_on(3).plan, rotation_on(3).outcome, "run");
    lines.make_durable();
    spool = read_file(kCaughtUpLinesFileName);
  }
  std::vector<std::size_t> cuts{0};
  for (std::size_t at = spool.find('\n'); at != std::string::npos; at = spool.find('\n', at + 1)) {
    cuts.push_back(at + 1);
  }
  HistoryEntry pack;
  pack.time = now_();
  pack.program = "kdypack";
  pack.day = "2027-12-30";
  pack.type = HistoryType::total;
  const std::string other = format_history_line(pack);
  for (const std::size_t cut : cuts) {
    for (const bool between : {false, true}) {
      SCOPED_TRACE(std::to_string(cut) + (between ? " with a line between" : ""));
      std::ofstream(kCaughtUpLinesFileName, std::ios::binary) << spool;
      std::ofstream(kHistoryFileName, std::ios::binary)
          << other << spool.substr(0, cut) << (between ? other : "");
      finish_caught_up_lines(true, warn_);
      std::vector<std::string> want{"2027-12-30 total"};
      for (int day : {1, 2, 3}) {
        const std::string d = "2027-12-0" + std::to_string(day);
        want.push_back(d + " DISP\\D" + std::to_string(day) + ".CLR");
        want.push_back(d + " total");
      }
      if (between) {
        const std::size_t whole =
            static_cast<std::size_t>(std::count(spool.begin(), spool.begin() + cut, '\n'));
        want.insert(want.begin() + 1 + whole, "2027-12-30 total");
      }
      EXPECT_EQ(told(), want);
      EXPECT_FALSE(exists(kCaughtUpLinesFileName));
    }
  }
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(CaughtUpLinesOnDisk, LinesOfDaysThatDidNotStandAreDropped) {
  {
    CaughtUpLines lines(warn_, now_);
    lines.add_day(rotation_on(1).plan, rotation_on(1).outcome);
    lines.make_durable();
  }
  finish_caught_up_lines(false, warn_);
  EXPECT_FALSE(exists(kCaughtUpLinesFileName));
  EXPECT_FALSE(exists(kHistoryFileName));
  // None left: nothing to do, nothing to say.
  finish_caught_up_lines(true, warn_);
  EXPECT_FALSE(exists(kHistoryFileName));
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(CaughtUpLinesOnDisk, LinesTheHistoryCouldNotTakeWaitForTheNextWriter) {
  // A history that cannot be opened (a directory in its place).
  ASSERT_EQ(::mkdir(kHistoryFileName, 0700), 0);
  {
    CaughtUpLines lines(warn_, now_);
    lines.add_day(rotation_on(1).plan, rotation_on(1).outcome);
    lines.make_durable();
    lines.to_history();
  }
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0].rfind("cannot write the history: KELPDAY.HIS", 0), 0u) << warnings_[0];
  ASSERT_EQ(::rmdir(kHistoryFileName), 0);
  // The mark is gone by the next writer: the file itself says the days stood.
  finish_caught_up_lines(false, warn_);
  EXPECT_EQ(told(), (std::vector<std::string>{"2027-12-01 DISP\\D1.CLR", "2027-12-01 total"}));
  EXPECT_FALSE(exists(kCaughtUpLinesFileName));
}

TEST_F(CaughtUpLinesOnDisk, DaysAfterOneTheHistoryRefusedFollowItOnce) {
  // Days made one by one, each standing on its own: the history refuses
  // day 1's lines, then takes lines again.
  for (const bool next_day_stands : {true, false}) {
    SCOPED_TRACE(next_day_stands ? "day 2 stands" : "cut before day 2 stands");
    std::remove(kHistoryFileName);
    ASSERT_EQ(::mkdir(kHistoryFileName, 0700), 0);
    {
      CaughtUpLines lines(warn_, now_);
      lines.add_day(rotation_on(1).plan, rotation_on(1).outcome);
      lines.make_durable();
      lines.to_history();
      ASSERT_EQ(::rmdir(kHistoryFileName), 0);
      lines.add_day(rotation_on(2).plan, rotation_on(2).outcome);
      lines.make_durable();
      if (next_day_stands) lines.to_history();
    }
    if (next_day_stands) {
      EXPECT_EQ(told(), (std::vector<std::string>{"2027-12-01 DISP\\D1.CLR", "2027-12-01 total",
                                                  "2027-12-02 DISP\\D2.CLR", "2027-12-02 total"}));
      EXPECT_FALSE(exists(kCaughtUpLinesFileName));
    } else {
      // The next writer finds day 2 not standing: day 1's lines alone.
      finish_caught_up_lines(false, warn_);
      EXPECT_EQ(told(), (std::vector<std::string>{"2027-12-01 DISP\\D1.CLR", "2027-12-01 total"}));
      EXPECT_FALSE(exists(kCaughtUpLinesFileName));
    }
  }
}

TEST(CaughtUpResumeAt, AfterTheLastLineTheHistoryHolds) {
  const std::string spool = "a\r\nb\r\nc\r\n";
  struct Case {
    const char* last;
    std::size_t at;
  } cases[] = {{"", 0}, {"a", 3}, {"b", 6}, {"c", 9}, {"x", 0}, {"a\r", 0}};
  for (const Case& c : cases) EXPECT_EQ(caught_up_resume_at(spool, c.last), c.at) << c.last;
}

}  // namespace
}  // namespace kelpday
