// The history that runs, catch-ups and imports write, and --history.
#include "cli/history.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/cli_fixture.h"
#include "steps/calendar.h"

namespace kelpday::testing {
namespace {

// The dated records below are set for 25 December, so they are due on this day.
const CivilDate kToday = make_date(2027, 12, 25);

std::vector<HistoryEntry> history() {
  std::vector<HistoryEntry> entries;
  const HistoryRead read =
      read_history({}, {}, [&](const HistoryEntry& e) { entries.push_back(e); });
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.passed_over, 0u);
  return entries;
}

// An entry without its time: what a test can foresee.
std::string brief(const HistoryEntry& e) {
  std::string text = e.program + " " + e.day + " ";
  if (e.type == HistoryType::total) {
    return text + "total " + std::to_string(e.records) + "/" + std::to_string(e.changed) + "/" +
           std::to_string(e.failed) + " " + e.result + (e.reason.empty() ? "" : ": " + e.reason);
  }
  // The " > " is there even when a name is empty, which is why a delete shows two blanks before it
  // and an entry without names shows "copy  >  ".
  text += (e.record ? "#" + std::to_string(*e.record) + " " + e.name + " " : std::string()) +
          e.action + " " + e.from + " > " + e.to + " " + e.result;
  return e.reason.empty() ? text : text + ": " + e.reason;
}

std::vector<std::string> briefs() {
  std::vector<std::string> lines;
  for (const HistoryEntry& e : history()) lines.push_back(brief(e));
  return lines;
}

using History = CliBbs;

TEST_F(History, ARunTellsEachChangeAndFailureThenItsTotals) {
  // This record fails as a whole: it gives a single entry with neither a source nor a target.
  ScheduleRecord bad = dated(3, "A.B", "AB", 12, 25);
  write_records({rotation("WELCOME", "WELC", 3, 0), dated(2, "XMAS", "XMAS", 12, 25),
                 dated(3, "NEWS", "NEWS", 12, 25), dated(4, "OLD", "OLD", 12, 25),
                 dated(2, "GONE", "GONE", 12, 25, 1), bad});
  prepare_alternatives("WELC", 3);
  // XMAS has both of its files. NEWS lacks its .BBS source, so one copy works and one fails. OLD
  // has only the .CLR to delete. GONE has no source, so the file on display must stay.
  dir_.write("KDAT/XMAS.CLR", "x");
  dir_.write("KDAT/XMAS.BBS", "x");
  dir_.write("KDAT/NEWS.CLR", "n");
  dir_.write("DISP/OLD.CLR", "o");
  dir_.write("DISP/GONE.BBS", "stays");
  // Status 2, because two of the records failed; the others are carried out all the same.
  EXPECT_EQ(kelpday({"--run"}, kToday), 2);
  // The total counts records, not files. WELCOME, XMAS and OLD are the 3 changed, OLD although one
  // of its files was already gone. NEWS and A.B are the 2 failed, NEWS although one of its copies
  // worked. GONE is in neither count, which makes 6/3/2.
  const std::vector<std::string> expected = {
      "run 2027-12-25 #0 WELCOME rotate KDAT\\WELC.C0 > DISP\\WELCOME.CLR ok",
      "run 2027-12-25 #0 WELCOME rotate KDAT\\WELC.B0 > DISP\\WELCOME.BBS ok",
      "run 2027-12-25 #1 XMAS move KDAT\\XMAS.CLR > DISP\\XMAS.CLR ok",
      "run 2027-12-25 #1 XMAS move KDAT\\XMAS.BBS > DISP\\XMAS.BBS ok",
      "run 2027-12-25 #2 NEWS copy KDAT\\NEWS.CLR > DISP\\NEWS.CLR ok",
      "run 2027-12-25 #2 NEWS copy KDAT\\NEWS.BBS > DISP\\NEWS.BBS failed: "
      "KDAT\\NEWS.BBS: No such file or directory",
      "run 2027-12-25 #3 OLD delete  > DISP\\OLD.CLR ok",
      "run 2027-12-25 #3 OLD delete  > DISP\\OLD.BBS unchanged: DISP\\OLD.BBS is already gone",
      "run 2027-12-25 #4 GONE move KDAT\\GONE.BBS > DISP\\GONE.BBS unchanged: "
      "KDAT\\GONE.BBS is not there; DISP\\GONE.BBS stays as it is",
      "run 2027-12-25 #5 A.B copy  >  failed: " + history()[9].reason,
      "run 2027-12-25 total 6/3/2 failed",
  };
  EXPECT_EQ(briefs(), expected);
  // The list above takes this reason from the history itself, so only here is it checked to name
  // the record. Index 9 follows two entries each for records 0 to 3 and one for GONE.
  EXPECT_NE(history()[9].reason.find("A.B"), std::string::npos) << history()[9].reason;
  // The history is whole lines, each with its time.
  const std::string text = dir_.read(kHistoryFileName).value();
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(history().front().time.date.day, history_now().date.day);
}

TEST_F(History, ACatchUpTellsEachMissedDayWithItsDate) {
  write_records({rotation("WELCOME", "WELC", 3, 0)});
  prepare_alternatives("WELC", 3);
  // The last day carried out is the 22nd, so the 23rd and the 24th were missed and the 25th is
  // today's own run.
  dir_.write("KELPDAY.RUN", "2027-12-22\r\n");
  ASSERT_EQ(kelpday({"--run", "--catch-up"}, kToday), 0) << err_.str();
  std::vector<std::string> totals;
  for (const HistoryEntry& e : history()) {
    if (e.type == HistoryType::total) totals.push_back(brief(e));
  }
  // Missed days bear the program name "catch-up" and their own date; today's bears "run". Each of
  // the three days has its copies and one total, 3 x (2 + 1) = 9 entries.
  EXPECT_EQ(totals, (std::vector<std::string>{"catch-up 2027-12-23 total 1/1/0 ok",
                                              "catch-up 2027-12-24 total 1/1/0 ok",
                                              "run 2027-12-25 total 1/1/0 ok"}));
  EXPECT_EQ(history().size(), 9u);  // two copies a day
}

TEST_F(History, AnImportIsOneChange) {
  write_records({rotation("WELCOME", "WELC", 3, 0)});
  dir_.write("in.jsonl",
             "{\"kind\":\"copy\",\"display\":\"XMAS\",\"source\":\"X\",\"month\":12,\"day\":25}\n"
             "{\"kind\":\"deleted\",\"display\":\"D\",\"source\":\"D\"}\n");
  ASSERT_EQ(kelpday({"--import", "in.jsonl"}, kToday), 0) << err_.str();
  EXPECT_EQ(briefs(), (std::vector<std::string>{"import  import in.jsonl > KELPDAY.DAT ok",
                                                "import  total 2/2/0 ok"}));
}

TEST_F(History, AHistoryThatCannotBeWrittenDoesNotFailTheRun) {
  write_records({rotation("WELCOME", "WELC", 3, 0)});
  prepare_alternatives("WELC", 3);
  dir_.mkdir(kHistoryFileName);
  EXPECT_EQ(kelpday({"--run"}, kToday), 0);
  EXPECT_EQ(err_.str(),
            "kelpday: warning: cannot write the history: KELPDAY.HIS: Is a directory\n");
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "WELC.C0");
  EXPECT_EQ(dir_.read("KELPDAY.RUN"), ran_state("2027-12-25"));
}

class HistoryMode : public CliBbs {
 protected:
  HistoryMode() {
    std::string text;
    const auto add = [&text](const char* time, HistoryEntry e) {
      const std::string t = time;
      e.time.date = make_date(std::stoi(t.substr(0, 4)), std::stoi(t.substr(5, 2)),
                              std::stoi(t.substr(8, 2)));
      e.time.hour = std::stoi(t.substr(11, 2));
      e.time.minute = std::stoi(t.substr(14, 2));
      e.time.second = std::stoi(t.substr(17, 2));
      text += format_history_line(e);
    };
    HistoryEntry copy;
    copy.program = "run";
    copy.day = "2027-12-20";
    copy.record = 3;
    copy.name = "NEWS";
    copy.action = "copy";
    copy.from = "KDAT\\NEWS.BBS";
    copy.to = "DISP\\NEWS.BBS";
    add("2027-12-20 00:05:01", copy);
    HistoryEntry failed = copy;
    failed.day = "2027-12-21";
    failed.result = "failed";
    failed.reason = "KDAT\\NEWS.BBS: No such file or directory";
    add("2027-12-22 00:05:01", failed);  // a catch-up's day
    HistoryEntry total;
    total.type = HistoryType::total;
    total.program = "kdypack";
    total.records = 12;
    total.changed = 2;
    add("2027-12-23 10:00:00", total);
    dir_.write(kHistoryFileName, text + "2027-12-24 00:05:01\trun\t2027-12-");  // cut by a crash
  }
};

TEST_F(HistoryMode, TextOneLinePerEntry) {
  EXPECT_EQ(kelpday({"--history"}, kToday), 0);
  EXPECT_EQ(
      out_.str(),
      "2027-12-20 00:05:01 run #3 NEWS: copy KDAT\\NEWS.BBS to DISP\\NEWS.BBS\n"
      "2027-12-22 00:05:01 run for 2027-12-21 #3 NEWS: copy KDAT\\NEWS.BBS to DISP\\NEWS.BBS: "
      "failed: KDAT\\NEWS.BBS: No such file or directory\n"
      "2027-12-23 10:00:00 kdypack: totals: 12 records, 2 changed, 0 failed\n");
  EXPECT_EQ(err_.str(),
            "kelpday: 1 line of KELPDAY.HIS passed over (cut short or not in the format)\n");
}

TEST_F(HistoryMode, JsonLines) {
  const ScopedEnv utc("TZ", "UTC0");
  EXPECT_EQ(kelpday({"--history", "--json"}, kToday), 0);
  std::vector<nlohmann::json> lines;
  std::istringstream in(out_.str());
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], nlohmann::json::parse(
                          R"({"time":"2027-12-20T00:05:01+00:00","program":"run","day":"2027-12-20",
                              "type":"change","record":3,"display":"NEWS","action":"copy",
                              "from":"KDAT\\NEWS.BBS","to":"DISP\\NEWS.BBS","result":"ok"})"));
  EXPECT_EQ(lines[1]["result"], "failed");
  EXPECT_EQ(lines[1]["reason"], "KDAT\\NEWS.BBS: No such file or directory");
  EXPECT_EQ(lines[2], nlohmann::json::parse(
                          R"({"time":"2027-12-23T10:00:00+00:00","program":"kdypack","type":"total",
                              "records":12,"changed":2,"failed":0,"result":"ok"})"));
}

// The times are the host's local times; JSON gives each its UTC offset as
// the time zone has it on that day, summer time too.
TEST(HistoryJson, TimesCarryTheirUtcOffset) {
  const struct {
    const char* tz;
    CivilDate date;
    const char* time;
  } cases[] = {
      {"UTC0", make_date(2027, 12, 20), "2027-12-20T00:05:01+00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", make_date(2027, 12, 20), "2027-12-20T00:05:01+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", make_date(2027, 7, 1), "2027-07-01T00:05:01+02:00"},
      {"EST5EDT,M3.2.0,M11.1.0", make_date(2027, 12, 20), "2027-12-20T00:05:01-05:00"},
      {"IST-5:30", make_date(2027, 12, 20), "2027-12-20T00:05:01+05:30"},
  };
  for (const auto& c : cases) {
    const ScopedEnv tz("TZ", c.tz);
    HistoryEntry e;
    e.time = HistoryTime{c.date, 0, 5, 1};
    e.program = "run";
    e.type = HistoryType::total;
    e.result = "ok";
    const nlohmann::json line = nlohmann::json::parse(history_json_line(e));
    EXPECT_EQ(line["time"], c.time) << c.tz;
  }
}

TEST_F(HistoryMode, SinceAndUntil) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::size_t lines;
  };
  const Case cases[] = {
      {{"--history", "--since", "2027-12-22"}, 0, 2},
      {{"--history", "--until", "2027-12-21"}, 0, 1},
      {{"--history", "--since", "2027-12-21", "--until", "2027-12-22"}, 0, 1},
      {{"--history", "--since", "2027-12-22", "--until", "2027-12-22"}, 0, 1},
      {{"--history", "--since", "2027-12-24"}, 0, 0},
      {{"--history", "--since", "2027-12-23", "--until", "2027-12-22"}, 64, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kelpday(c.args, kToday), c.status) << c.args.back();
    const std::string out = out_.str();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), static_cast<std::ptrdiff_t>(c.lines))
        << c.args.back() << ": " << out;
  }
}

// A line far longer than a writer makes (no LF for megabytes) is passed
// over and counted; the lines around it are shown.
TEST_F(HistoryMode, AnOverlongLineIsPassedOverAndCounted) {
  const std::string good = "2027-12-24 00:05:01\trun\t\ttotal\t1\t1\t0\tok\t\r\n";
  dir_.write(kHistoryFileName,
             good + "2027-12-24 00:05:02\t" + std::string(3 << 20, 'x') + "\r\n" + good);
  EXPECT_EQ(kelpday({"--history"}, kToday), 0);
  EXPECT_EQ(out_.str(),
            "2027-12-24 00:05:01 run: totals: 1 record, 1 changed, 0 failed\n"
            "2027-12-24 00:05:01 run: totals: 1 record, 1 changed, 0 failed\n");
  EXPECT_EQ(err_.str(),
            "kelpday: 1 line of KELPDAY.HIS passed over (cut short or not in the format)\n");
}

}  // namespace
}  // namespace kelpday::testing
