// kelpday --agenda: its text and JSON Lines, and a differential test: a
// random schedule run with --run day by day, foreseen by --agenda and made
// up by one --catch-up, agrees day for day and byte for byte.
#include "cli/agenda.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "cli/cli_fixture.h"
#include "steps/calendar.h"

namespace kelpday::testing {
namespace {

// Runs kelpday in a scratch BBS on a given day and compares what it prints with fixed text, with
// parsed JSON or with what --run really does. Each call to kelpday() returns the exit status and
// leaves only its own output in out_ and err_, so a test reads these before the next call. The
// differential test foresees 91 days, runs them one by one, then puts the starting files back and
// catches up in one run. The order matters, because the runs change the files the agenda reads.
const CivilDate kChristmasEve = make_date(2027, 12, 24);

// Parses line by line, so an object broken over two lines or an empty line throws and fails the
// test.
std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

class Agenda : public CliBbs {
 protected:
  // Lays out five records, numbered from 0 by their place in the list, one for each kind of line:
  // a rotation, a move, a date that never comes, a delete and a copy.
  void lay_out() {
    ScheduleRecord saturday = rotation("WELCOME ", "WELC", 2, 1);
    // Mode 2 rotates on a weekday, and 6 is Saturday: from Friday 24 December 2027 the first
    // rotation falls on the 25th and the next on 1 January.
    saturday.rotation_mode = 2;
    saturday.rotation_arg = 6;
    write_records({saturday, dated(2, "XMAS", "XMAS", 12, 25), dated(3, "FEB", "FEB", 2, 30),
                   dated(4, "OLD", "", 12, 26, 0xFFFF), dated(3, "NEWS", "NEWS", 12, 26, 1)});
    prepare_alternatives("WELC", 2);
    // Only the .CLR half of XMAS exists, so the move has a problem but does not fail. NEWS has no
    // file at all, so its copy fails.
    dir_.write("KDAT/XMAS.CLR", "xmas");
  }
};

TEST_F(Agenda, TextByDateAndChangesNothing) {
  lay_out();
  const auto before = tree();
  // Nine days from 24 December end on 1 January, just far enough for the second rotation, where
  // the alternative wraps from 1 to 0. The 24th has no action and so no date line.
  EXPECT_EQ(kelpday({"--agenda", "--days", "9"}, kChristmasEve), 0);
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(out_.str(),
            "Never: #2 FEB: never activates: day 30 of month 2 never comes (1 to 29)\n"
            "Saturday 2027-12-25\n"
            "  #0 WELCOME: rotate WELC.C1 + WELC.B1\n"
            "  #1 XMAS: move XMAS.CLR + XMAS.BBS: KDAT\\XMAS.BBS is not there: DISP\\XMAS.BBS "
            "stays as it is\n"
            "Sunday 2027-12-26\n"
            "  #3 OLD: delete OLD.BBS\n"
            "  #4 NEWS: copy NEWS.BBS: fails: KDAT\\NEWS.BBS: No such file or directory\n"
            "Saturday 2028-01-01\n"
            "  #0 WELCOME: rotate WELC.C0 + WELC.B0\n");
  EXPECT_EQ(tree(), before);
  EXPECT_FALSE(dir_.exists("KELPDAY.LCK"));
}

TEST_F(Agenda, ShowsTheDateAStampStandsForAndRotatesOnRealDays) {
  // Rotated by the DOS program on 20 December 2026 (stamp 389), every 7 days.
  ScheduleRecord weekly = rotation("WELCOME", "WELC", 2, 1);
  weekly.rotation_mode = 1;
  weekly.rotation_arg = 7;
  weekly.last_run_or_month = 389;
  write_records({weekly});
  prepare_alternatives("WELC", 2);
  EXPECT_EQ(kelpday({"--agenda", "--days", "15"}, make_date(2026, 12, 21)), 0);
  EXPECT_EQ(out_.str(),
            "Sunday 2026-12-27\n"
            "  #0 WELCOME: rotate WELC.C1 + WELC.B1 (last rotated 2026-12-20)\n"
            "Sunday 2027-01-03\n"
            "  #0 WELCOME: rotate WELC.C0 + WELC.B0 (last rotated 2026-12-27)\n");
  // Seven days from 21 December end on the 27th, so only the first rotation is left and one object
  // is expected.
  EXPECT_EQ(kelpday({"--agenda", "--days", "7", "--json"}, make_date(2026, 12, 21)), 0);
  const std::vector<nlohmann::json> lines = json_lines(out_.str());
  ASSERT_EQ(lines.size(), 1u) << out_.str();
  EXPECT_EQ(lines[0]["last_rotation"], "2026-12-20");
}

// Near the end of the calendar no stamp can stand for the day of a
// rotation: the agenda says so rather than name a date of long ago.
TEST_F(Agenda, AStampThatCannotBeDatedIsSaidToBeSo) {
  ScheduleRecord weekly = rotation("WELCOME", "WELC", 2, 1);
  weekly.rotation_mode = 1;
  weekly.rotation_arg = 7;
  weekly.last_run_or_month = 389;
  write_records({weekly});
  prepare_alternatives("WELC", 2);
  EXPECT_EQ(kelpday({"--agenda", "--from", "9999-12-01", "--days", "14"}, kChristmasEve), 0);
  EXPECT_EQ(out_.str().find("last rotated"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("#0 WELCOME: rotate WELC.C1 + WELC.B1 (its stamp cannot date the last "
                            "rotation)\n"),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(kelpday({"--agenda", "--from", "9999-12-01", "--days", "14", "--json"}, kChristmasEve),
            0);
  for (const nlohmann::json& line : json_lines(out_.str())) {
    EXPECT_FALSE(line.contains("last_rotation")) << line.dump();
  }
}

// The calendar ends with 9999-12-31: an agenda that would run past it stops
// there and says so on standard error, the output as it stands.
TEST_F(Agenda, StopsAtTheEndOfTheCalendar) {
  write_records({dated(3, "LAST", "LAST", 12, 31), dated(3, "NEWYEAR", "NY", 1, 1)});
  const struct {
    std::vector<std::string> args;
    const char* out;
    bool note;
  } cases[] = {
      {{"--agenda", "--from", "9999-12-30", "--days", "3"}, "Friday 9999-12-31\n  #0 LAST:", true},
      {{"--agenda", "--from", "9999-12-30", "--days", "2"}, "Friday 9999-12-31\n  #0 LAST:", false},
      {{"--agenda", "--from", "9999-12-31", "--days", "3660", "--json"},
       "{\"date\":\"9999-12-31\"",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[4]);
    EXPECT_EQ(kelpday(c.args, kChristmasEve), 0);
    EXPECT_NE(out_.str().find(c.out), std::string::npos) << out_.str();
    EXPECT_EQ(out_.str().find("10000"), std::string::npos) << out_.str();
    EXPECT_EQ(err_.str(), c.note
                              ? "kelpday: note: the agenda stops at 9999-12-31, the last date it "
                                "can show\n"
                              : "");
  }
}

TEST_F(Agenda, JsonNamesEscapedAsTheJsonLibraryEscapesThem) {
  // Every ASCII byte that JSON escapes, the bytes around them, and CP437
  // bytes that are not UTF-8 (U+FFFD in their place).
  const std::vector<std::string> names = {"A\"B\\C/D", std::string("\x01\x08\x09\x0a", 4),
                                          "\x0c\x0d\x1f\x20\x7e\x7f", "\x80\xe9\xff"};
  std::vector<ScheduleRecord> records;
  // Month 13 never comes, so each record gives one "never" object whatever the day, in record
  // order, and the lines can be read in step with the names.
  for (const std::string& n : names) records.push_back(dated(3, n.c_str(), "SRC", 13, 1));
  write_records(records);
  ASSERT_EQ(kelpday({"--agenda", "--days", "1", "--json"}, kChristmasEve), 0) << err_.str();
  std::istringstream in(out_.str());
  for (const std::string& n : names) {
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // The replace handler is needed here too: by default dump() throws on the last name, which is
    // not UTF-8.
    const std::string dumped =
        nlohmann::json(n).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // Looks in the raw line, not in a parsed object, since different escapes of one character
    // parse to the same string.
    EXPECT_NE(line.find("\"display\":" + dumped + ","), std::string::npos) << line;
  }
}

TEST_F(Agenda, JsonLinesOneObjectPerAction) {
  lay_out();
  EXPECT_EQ(
      kelpday({"--agenda", "--from", "2027-12-25", "--days=2", "--json"}, make_date(2030, 1, 1)),
      0);
  const std::vector<nlohmann::json> lines = json_lines(out_.str());
  ASSERT_EQ(lines.size(), 5u) << out_.str();
  EXPECT_EQ(lines[0], nlohmann::json::parse(R"j({"record":2,"display":"FEB","action":"never",
      "problem":"never activates: day 30 of month 2 never comes (1 to 29)"})j"));
  EXPECT_EQ(lines[1], nlohmann::json::parse(R"j({"date":"2027-12-25","record":0,"display":"WELCOME",
      "action":"rotate","alternative":1,"files":["WELC.C1","WELC.B1"],"fails":false})j"));
  EXPECT_EQ(lines[2]["action"], "move");
  EXPECT_EQ(lines[2]["problem"], "KDAT\\XMAS.BBS is not there: DISP\\XMAS.BBS stays as it is");
  EXPECT_EQ(lines[3], nlohmann::json::parse(R"j({"date":"2027-12-26","record":3,"display":"OLD",
      "action":"delete","files":["OLD.BBS"],"fails":false})j"));
  EXPECT_EQ(lines[4]["fails"], true);
  EXPECT_EQ(lines[4]["problem"], "KDAT\\NEWS.BBS: No such file or directory");
  // The record line of the text shows the object's own order of keys.
  EXPECT_EQ(
      out_.str().substr(0, out_.str().find('\n')),
      R"j({"record":2,"display":"FEB","action":"never","problem":"never activates: day 30 of month 2 never comes (1 to 29)"})j");
}

TEST_F(Agenda, NoDataFileIsAnEmptyAgenda) {
  EXPECT_EQ(kelpday({"--agenda"}, kChristmasEve), 0);
  EXPECT_EQ(out_.str(), "");
}

// What each day's --run did, per record: whether it failed and the prepared
// files it installed, from its verbose output and its errors.
using DayActions = std::map<std::uint64_t, std::pair<bool, std::set<std::string>>>;

// A record gets an entry for any line about it, even with no file installed, so a delete counts as
// an action with an empty set.
DayActions actions_of(const std::string& out, const std::string& err) {
  DayActions day;
  // Takes the number after the '#' at position `at`, up to the next space: "kelpday: #12 " with
  // `at` 9 gives 12. A line without a number there throws, so unexpected output fails the test.
  auto record_of = [](const std::string& line, std::size_t at) {
    return std::stoull(line.substr(at + 1, line.find(' ', at) - at - 1));
  };
  std::istringstream o(out);
  for (std::string line; std::getline(o, line);) {
    auto& entry = day[record_of(line, 0)];
    for (const char* verb : {"copied KDAT\\", "moved KDAT\\"}) {
      const std::size_t at = line.find(verb);
      if (at != std::string::npos) {
        const std::size_t from = at + std::string(verb).size();
        entry.second.insert(line.substr(from, line.find(' ', from) - from));
      }
    }
  }
  std::istringstream e(err);
  for (std::string line; std::getline(e, line);) {
    // Other messages on standard error belong to no record and are passed over.
    if (line.rfind("kelpday: #", 0) == 0) day[record_of(line, 9)].first = true;
  }
  return day;
}

TEST_F(Agenda, AgreesWithDailyRunsAndWithOneCatchUp) {
  std::mt19937 rng(4711);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* names[] = {"WELCOME", "NEWS", "MENU", "BULL", "LOGON", "XMAS"};
  std::vector<ScheduleRecord> records;
  for (int i = 0; i < 30; ++i) {
    const char* d = names[pick(6)];
    const char* s = names[pick(6)];
    const std::uint16_t bbs = pick(3) == 0 ? 0xFFFF : 0;
    if (pick(2) == 0) {
      ScheduleRecord r = rotation(d, s, static_cast<std::uint16_t>(pick(5)),
                                  static_cast<std::uint16_t>(pick(3)), bbs);
      r.rotation_mode = static_cast<std::uint16_t>(pick(3));
      r.rotation_arg = static_cast<std::uint16_t>(pick(r.rotation_mode == 2 ? 7 : 9));
      r.last_run_or_month = static_cast<std::uint16_t>(13860 + pick(20));
      records.push_back(r);
    } else {
      records.push_back(dated(static_cast<std::uint16_t>(2 + pick(3)), d, s,
                              static_cast<std::uint16_t>(1 + pick(3)),
                              static_cast<std::uint16_t>(1 + pick(30)), bbs));
    }
  }
  write_records(records);
  for (const char* s : names) {
    for (const char* ext : {".C0", ".C1", ".C2", ".B0", ".B1", ".B2", ".CLR", ".BBS"}) {
      if (pick(4) != 0) dir_.write(std::string("KDAT/") + s + ext, std::string(s) + ext);
    }
  }
  const CivilDate first = make_date(2028, 1, 1);
  constexpr long kDays = 91;  // January to March of a leap year
  const auto start = tree();

  // The agenda, from the schedule as it is.
  ASSERT_EQ(
      kelpday({"--agenda", "--from", iso_date(first), "--days", std::to_string(kDays), "--json"},
              make_date(2027, 6, 1)),
      0);
  std::map<std::string, DayActions> foreseen;
  for (const nlohmann::json& j : json_lines(out_.str())) {
    if (j["action"] == "never") continue;
    auto& entry = foreseen[j["date"]][j["record"].get<std::uint64_t>()];
    entry.first = j["fails"];
    if (!entry.first) {
      for (const auto& f : j["files"]) {
        // A delete installs nothing; a move that found nothing installs nothing.
        const std::string name = f;
        if (j["action"] == "delete") continue;
        if (j.contains("problem") &&
            j["problem"].get<std::string>().find(name + " is not there") != std::string::npos) {
          continue;
        }
        entry.second.insert(name);
      }
    }
  }

  // Daily runs.
  std::map<std::string, DayActions> done;
  for (long i = 0; i < kDays; ++i) {
    const CivilDate day = add_days(first, i);
    const int status = kelpday({"--run", "--verbose"}, day);
    ASSERT_TRUE(status == 0 || status == 2) << iso_date(day) << err_.str();
    const DayActions actions = actions_of(out_.str(), err_.str());
    if (!actions.empty()) done[iso_date(day)] = actions;
  }
  EXPECT_EQ(done, foreseen);
  EXPECT_GT(done.size(), 60u);
  auto daily = tree();
  daily.erase("KELPDAY.LOG");
  daily.erase("KELPDAY.LCK");
  daily.erase("KELPDAY.HIS");

  // One catch-up over the same days, from the same start.
  std::filesystem::remove_all(dir_.at("DISP"));
  std::filesystem::remove_all(dir_.at("KDAT"));
  dir_.mkdir("DISP");
  dir_.mkdir("KDAT");
  for (const auto& [name, bytes] : start) dir_.write(name, bytes);
  dir_.write("KELPDAY.RUN", iso_date(add_days(first, -1)) + "\r\n");
  const int status = kelpday({"--run", "--catch-up"}, add_days(first, kDays - 1));
  EXPECT_TRUE(status == 0 || status == 2) << err_.str();
  auto caught_up = tree();
  caught_up.erase("KELPDAY.LOG");
  caught_up.erase("KELPDAY.LCK");
  caught_up.erase("KELPDAY.HIS");
  EXPECT_EQ(caught_up, daily);
}

// The model of the files follows each day: a move brings its read-only
// prepared file in as the display file, so a copy onto it fails from then
// on; the rotation's plan is the same every day, and each day tells its own
// outcome.
TEST_F(Agenda, EachDayHasTheOutcomeOfItsFiles) {
  write_records({rotation("WELCOME", "WELC", 1, 0, 1), dated(2, "WELCOME", "XMAS", 12, 25, 1)});
  prepare_alternatives("WELC", 1);
  dir_.write("KDAT/XMAS.BBS", "xmas");
  ASSERT_EQ(::chmod(dir_.at("KDAT/XMAS.BBS").c_str(), 0444), 0);
  EXPECT_EQ(kelpday({"--agenda", "--days", "3"}, kChristmasEve), 0);
  EXPECT_EQ(err_.str(), "");
  EXPECT_EQ(out_.str(),
            "Friday 2027-12-24\n"
            "  #0 WELCOME: rotate WELC.B0\n"
            "Saturday 2027-12-25\n"
            "  #0 WELCOME: rotate WELC.B0\n"
            "  #1 WELCOME: move XMAS.BBS\n"
            "Sunday 2027-12-26\n"
            "  #0 WELCOME: rotate WELC.B0: fails: DISP\\WELCOME.BBS: Permission denied\n");
}

// Only an every-N-days rotation tells the date of its last rotation; the
// same field of a weekday or an every-run rotation is no stamp.
TEST_F(Agenda, OnlyEveryNDaysRotationsTellTheirLastRotation) {
  std::vector<ScheduleRecord> records;
  for (const std::uint16_t mode : {0, 1, 2, 3}) {
    ScheduleRecord r = rotation("WELCOME", "WELC", 1, 0, 1);
    r.rotation_mode = mode;
    r.rotation_arg = mode == 2 ? 5 : 0;  // Fridays
    r.last_run_or_month = 389;
    records.push_back(r);
  }
  write_records(records);
  prepare_alternatives("WELC", 1);
  EXPECT_EQ(kelpday({"--agenda", "--days", "1", "--json"}, kChristmasEve), 0);
  const std::vector<nlohmann::json> lines = json_lines(out_.str());
  ASSERT_EQ(lines.size(), 4u) << out_.str();
  for (const nlohmann::json& line : lines) {
    EXPECT_EQ(line.contains("last_rotation"), line["record"] == 1) << line.dump();
  }
  EXPECT_EQ(lines[1]["last_rotation"], "2027-12-19");  // DOS stamp 389 on 2027-12-24
  EXPECT_EQ(kelpday({"--agenda", "--days", "1"}, kChristmasEve), 0);
  const std::string text = out_.str();
  EXPECT_EQ(text.find("last rotated"), text.rfind("last rotated")) << text;
  EXPECT_NE(text.find("#1 WELCOME: rotate WELC.B0 (last rotated 2027-12-19)\n"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace kelpday::testing
