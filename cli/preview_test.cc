// kelpday --preview: against the agenda, against daily runs, and what it
// says of display files that no record touches or that go away.
#include "cli/preview.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "cli/cli_fixture.h"
#include "commit/disk_probe.h"
#include "engine/agenda.h"
#include "platform/terminal_filter.h"
#include "steps/calendar.h"

namespace kelpday::testing {
namespace {

// The day on which the cases with fixed dates ask their questions; their dated records fall one or
// two days later.
const CivilDate kToday = make_date(2027, 12, 25);

std::vector<nlohmann::json> json_lines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

class Preview : public CliBbs {
 protected:
  // A mixed schedule over few names, so that records share display files,
  // with a part of the prepared files missing.
  void mixed_schedule(std::uint32_t seed) {
    // The fixed seed lets a failing schedule be built again.
    std::mt19937 rng(seed);
    write_records(random_records(rng, 30));
    for (const char* s : kSourceNames) {
      for (const char* ext : {".C0", ".C1", ".C2", ".B0", ".B1", ".B2", ".CLR", ".BBS"}) {
        // Each prepared file holds its own name, so a preview that picks the wrong source or
        // extension differs in its bytes.
        if (pick(rng, 4) != 0) dir_.write(std::string("KDAT/") + s + ext, std::string(s) + ext);
      }
    }
    for (const char* d : kDisplayNames) {
      // Some display files exist before any run, with a text that no prepared file has, so "left
      // as it is" can be told from "put in place".
      if (pick(rng, 2) == 0) dir_.write(std::string("DISP/") + d + ".CLR", std::string("old ") + d);
    }
  }
};

// What --preview says for day D is the file that daily runs leave on day D.
TEST_F(Preview, IsWhatDailyRunsLeave) {
  mixed_schedule(2028);
  const CivilDate first = make_date(2028, 1, 1);
  constexpr long kDays = 90;
  struct Seen {
    int status;
    std::string bytes;
  };
  std::map<std::pair<long, std::string>, Seen> foreseen;
  for (long d = 0; d < kDays; ++d) {
    for (const char* name : kDisplayNames) {
      for (const bool plain : {false, true}) {
        std::vector<std::string> args = {"--preview", name, "--raw", "--date",
                                         iso_date(add_days(first, d))};
        if (plain) args.push_back("--plain");
        const int status = kelpday(args, first);
        ASSERT_TRUE(status == 0 || status == kExitNoDisplayFile) << err_.str();
        foreseen[{d, std::string(name) + (plain ? ".BBS" : ".CLR")}] = {status, out_.str()};
      }
    }
  }
  int changed_days = 0;
  for (long d = 0; d < kDays; ++d) {
    const auto before = tree();
    const int status = kelpday({"--run"}, add_days(first, d));
    ASSERT_TRUE(status == 0 || status == 2) << err_.str();
    if (tree() != before) ++changed_days;
    for (const char* name : kDisplayNames) {
      for (const char* ext : {".CLR", ".BBS"}) {
        const std::string file = std::string(name) + ext;
        const Seen& seen = foreseen[{d, file}];
        const std::optional<std::string> now = dir_.read("DISP/" + file);
        EXPECT_EQ(seen.status, now ? 0 : kExitNoDisplayFile)
            << iso_date(add_days(first, d)) << " " << file;
        if (now) {
          EXPECT_EQ(seen.bytes, *now) << iso_date(add_days(first, d)) << " " << file;
        }
      }
    }
  }
  EXPECT_GT(changed_days, 20);  // the schedule does change the files
}

// The record and the day that --which names are those of the agenda's last
// step onto the file.
TEST_F(Preview, NamesTheAgendasLastStepOntoTheFile) {
  mixed_schedule(77);
  const CivilDate first = make_date(2028, 1, 1);
  constexpr long kDays = 90;
  ASSERT_TRUE(config_read().ok());
  const RunSettings settings = run_settings(config);
  const std::vector<ScheduleRecord> records = stored();
  for (const char* name : kDisplayNames) {
    const std::string target = std::string("DISP\\") + name + ".CLR";
    // From the agenda: day by day, the last record that put the file in
    // place or deleted it.
    std::map<long, std::pair<std::uint64_t, long>> last;
    std::optional<std::pair<std::uint64_t, long>> so_far;
    DiskProbe agenda_probe;
    make_agenda(settings, records, first, kDays, agenda_probe, [&](const AgendaEntry& e) {
      if (!e.date || e.outcome == nullptr) return;
      for (const Step& s : e.outcome->steps) {
        if (s.kind != StepKind::write_record && s.result == StepResult::planned &&
            s.target == target) {
          so_far = {e.record, day_number(*e.date)};
        }
      }
      if (so_far) last[day_number(*e.date)] = *so_far;
    });
    std::optional<std::pair<std::uint64_t, long>> expected;
    for (long d = 0; d < kDays; ++d) {
      const long day = day_number(first) + d;
      if (auto it = last.upper_bound(day); it != last.begin()) expected = std::prev(it)->second;
      DiskProbe probe;
      const DisplayPreview p = preview_display_file(settings, records, target, first, d + 1, probe);
      ASSERT_EQ(p.problem, "");
      std::optional<std::pair<std::uint64_t, long>> got;
      if (p.record) got = {*p.record, day_number(*p.on)};
      EXPECT_EQ(got, expected) << name << " " << iso_date(add_days(first, d));
    }
  }
}

// A probe that passes on to the disk, and keeps the base names it is told
// to expect and the names it is asked about.
class ExpectingProbe : public FileProbe {
 public:
  ProbedFile probe(const std::string& dos_name) override {
    asked.push_back(dos_name);
    return disk_.probe(dos_name);
  }
  ProbedFile glance(const std::string& dos_name) override {
    asked.push_back(dos_name);
    return disk_.glance(dos_name);
  }
  void expect_bases(const std::vector<std::string>& bases) override {
    told_late = told_late || !asked.empty();
    for (const std::string& b : bases) expected.insert(folded_name(b));
    disk_.expect_bases(bases);
  }
  std::set<std::string> expected;
  std::vector<std::string> asked;
  bool told_late = false;

 private:
  DiskProbe disk_;
};

// A preview tells the probe, before it asks anything, the base names of
// all it will ask about, so that the disk need list no other entries.
TEST_F(Preview, TellsTheProbeBeforehandTheBasesItAsksAbout) {
  mixed_schedule(31);
  ASSERT_TRUE(config_read().ok());
  const RunSettings settings = run_settings(config);
  const std::vector<ScheduleRecord> records = stored();
  for (const char* name : kDisplayNames) {
    for (const char* ext : {".CLR", ".BBS"}) {
      const std::string target = std::string("DISP\\") + name + ext;
      ExpectingProbe probe;
      const DisplayPreview p =
          preview_display_file(settings, records, target, make_date(2028, 1, 1), 365, probe);
      ASSERT_EQ(p.problem, "") << target;
      EXPECT_FALSE(probe.told_late) << target;
      EXPECT_FALSE(probe.asked.empty()) << target;
      for (const std::string& asked : probe.asked) {
        const std::string leaf = split_dos_name(asked).second;
        EXPECT_TRUE(probe.expected.contains(folded_name(leaf.substr(0, leaf.find('.')))))
            << target << " asked " << asked;
      }
    }
  }
}

TEST_F(Preview, WhichTellsTheFileAndTheRecord) {
  write_records({rotation("WELCOME", "WELC", 3, 1), dated(4, "OLD", "OLD", 12, 26),
                 dated(3, "XMAS", "XMAS", 12, 27, 1)});
  prepare_alternatives("WELC", 3);
  dir_.write("DISP/OLD.CLR", "old");
  dir_.write("DISP/XMAS.CLR", "xmas colour stays");
  dir_.write("DISP/LONELY.CLR", "no record");
  dir_.write("KDAT/XMAS.BBS", "xmas");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {{"--preview", "WELCOME", "--which"}, 0, "WELC.C1 (#0 WELCOME, rotate on 2027-12-25)\n"},
      {{"--preview", "welcome", "--which", "--date", "2027-12-27", "--plain"},
       0,
       "WELC.B0 (#0 WELCOME, rotate on 2027-12-27)\n"},
      {{"--preview", "OLD", "--which"},
       0,
       "OLD.CLR as it is (no run up to 2027-12-25 changes it)\n"},
      {{"--preview", "OLD", "--which", "--date", "2027-12-26"},
       1,
       "none: OLD.CLR is deleted (#1 OLD, delete on 2027-12-26)\n"},
      {{"--preview", "XMAS", "--which", "--date", "2027-12-30"},
       0,
       "XMAS.CLR as it is (no run up to 2027-12-30 changes it)\n"},
      {{"--preview", "XMAS", "--which", "--date", "2027-12-30", "--plain"},
       0,
       "XMAS.BBS (#2 XMAS, copy on 2027-12-27)\n"},
      {{"--preview", "LONELY", "--which"}, 0, "LONELY.CLR as it is (no record puts it in place)\n"},
      {{"--preview", "NOBODY", "--which"}, 1, "none: NOBODY.CLR is not there\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kelpday(c.args, kToday), c.status) << c.args[1] << err_.str();
    EXPECT_EQ(out_.str(), c.out) << c.args[1];
  }
  EXPECT_EQ(dir_.read("DISP/OLD.CLR"), "old");  // nothing is changed
}

TEST_F(Preview, ShowsTheContentAndSaysWhatItCannotShow) {
  write_records({rotation("WELCOME", "WELC", 3, 0), dated(4, "OLD", "OLD", 12, 26)});
  // The bytes C9 CD BB are box-drawing characters in CP437. The escape sequence before them and
  // the line end after them must come through the conversion unchanged.
  dir_.write("KDAT/WELC.C0", "\x1B[1;33m\xC9\xCD\xBB Hi\r\n");
  dir_.write("KDAT/WELC.B0", "plain");
  dir_.write("DISP/LONELY.CLR", "\xB0 as it is");
  dir_.write("DISP/OLD.CLR", "old");
  {
    // LC_ALL outranks LC_CTYPE and LANG, so the test does not depend on the locale of the machine
    // it runs on.
    ScopedEnv utf8("LC_ALL", "C.UTF-8");
    EXPECT_EQ(kelpday({"--preview", "WELCOME"}, kToday), 0) << err_.str();
    EXPECT_EQ(out_.str(), "\x1B[1;33m╔═╗ Hi\r\n");
    EXPECT_EQ(kelpday({"--preview", "WELCOME", "--raw"}, kToday), 0);
    EXPECT_EQ(out_.str(), "\x1B[1;33m\xC9\xCD\xBB Hi\r\n");
    EXPECT_EQ(kelpday({"--preview", "LONELY"}, kToday), 0);
    EXPECT_EQ(out_.str(), "░ as it is");
    // The remark about a name without a record goes to standard error, so the content on standard
    // output stays complete and unmixed.
    EXPECT_EQ(err_.str(), "kelpday: no record puts LONELY.CLR in place; shown as it is\n");
  }
  {
    // Without a UTF-8 locale the bytes pass unchanged even though --raw is not given.
    ScopedEnv latin("LC_ALL", "C");
    EXPECT_EQ(kelpday({"--preview", "WELCOME"}, kToday), 0);
    EXPECT_EQ(out_.str(), "\x1B[1;33m\xC9\xCD\xBB Hi\r\n");
  }
  // A file that will be gone is not a read error: status 1, nothing on standard output, and the
  // record and day on standard error.
  EXPECT_EQ(kelpday({"--preview", "OLD", "--date", "2027-12-26"}, kToday), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "kelpday: OLD.CLR will not be there on 2027-12-26 (#1 OLD, delete on 2027-12-26)\n");
  EXPECT_EQ(kelpday({"--preview", "WELCOME", "--date", "2027-12-24"}, kToday), 64);
  EXPECT_EQ(err_.str(), "kelpday: 2027-12-24 is before today; --history tells what callers saw\n");
  EXPECT_EQ(kelpday({"--preview", "../ETC"}, kToday), 64);
  // Just the start of the message is compared, as the reason comes from unsafe_base_name_reason.
  EXPECT_NE(err_.str().find("kelpday: --preview '../ETC': "), std::string::npos) << err_.str();
}

TEST_F(Preview, AMoveTakesTheFileAwayWhereBothDirectoriesAreOne) {
  ConfigRecord c;
  // With one directory for both paths, the source of the move is itself a display file. Moving
  // WELCOME to OTHER therefore has to show up in the previews of both names.
  set_path_text(c.display_path, "DISP\\");
  set_path_text(c.data_path, "DISP\\");
  const auto bytes = encode_config(c);
  dir_.write(kConfigFileName, std::string(bytes.begin(), bytes.end()));
  write_records({dated(2, "OTHER", "WELCOME", 12, 26)});
  dir_.write("DISP/WELCOME.CLR", "welcome");
  EXPECT_EQ(kelpday({"--preview", "WELCOME", "--which", "--date", "2027-12-26"}, kToday), 1);
  EXPECT_EQ(out_.str(), "none: WELCOME.CLR is moved away (#0 OTHER, move away on 2027-12-26)\n");
  EXPECT_EQ(kelpday({"--preview", "OTHER", "--raw", "--date", "2027-12-26"}, kToday), 0);
  EXPECT_EQ(out_.str(), "welcome");
  // The real run on the same day confirms both previews: WELCOME.CLR is gone and OTHER.CLR holds
  // its content.
  EXPECT_EQ(kelpday({"--run"}, make_date(2027, 12, 26)), 0) << err_.str();
  EXPECT_FALSE(dir_.exists("DISP/WELCOME.CLR"));
  EXPECT_EQ(dir_.read("DISP/OTHER.CLR"), "welcome");
}

TEST_F(Preview, TodaysRunDoneCountsFromTomorrow) {
  write_records({rotation("WELCOME", "WELC", 3, 0)});
  prepare_alternatives("WELC", 3);
  EXPECT_EQ(kelpday({"--preview", "WELCOME", "--which"}, kToday), 0);
  EXPECT_EQ(out_.str(), "WELC.C0 (#0 WELCOME, rotate on 2027-12-25)\n");
  // The run puts WELC.C0 in place and records its date, so later previews start on the 26th. Asked
  // about the 25th they foresee zero runs, and asked about the 26th they foresee one, which takes
  // the next alternative, C1.
  ASSERT_EQ(kelpday({"--run"}, kToday), 0);
  // Today's file is in place; a second run today is not foreseen.
  EXPECT_EQ(kelpday({"--preview", "WELCOME", "--which"}, kToday), 0);
  EXPECT_EQ(out_.str(), "WELCOME.CLR as it is (no run up to 2027-12-25 changes it)\n");
  EXPECT_EQ(kelpday({"--preview", "WELCOME", "--raw"}, kToday), 0);
  EXPECT_EQ(out_.str(), "WELC.C0");
  EXPECT_EQ(kelpday({"--preview", "WELCOME", "--which", "--date", "2027-12-26"}, kToday), 0);
  EXPECT_EQ(out_.str(), "WELC.C1 (#0 WELCOME, rotate on 2027-12-26)\n");
}

// The agenda and the preview foresee the same runs, before today's run and
// once it is made (the timer's run at 00:05): every display file on every
// day is what the agenda's actions up to that day leave.
TEST_F(Preview, AgreesWithTheAgendaBeforeAndAfterTodaysRun) {
  std::mt19937 rng(1225);
  // Every prepared file there, and copies in place of moves, which take
  // them away: no action fails.
  std::vector<ScheduleRecord> records = random_records(rng, 30);
  for (ScheduleRecord& r : records) {
    if (r.kind == 2) r.kind = 3;
  }
  write_records(records);
  for (const char* s : kSourceNames) {
    for (const char* ext : {".C0", ".C1", ".C2", ".B0", ".B1", ".B2", ".CLR", ".BBS"}) {
      dir_.write(std::string("KDAT/") + s + ext, std::string(s) + ext);
    }
  }
  for (const char* d : kDisplayNames) dir_.write(std::string("DISP/") + d + ".CLR", "old");
  const CivilDate today = make_date(2027, 12, 28);
  constexpr long kDays = 40;
  int compared = 0;
  for (const bool run_made : {false, true}) {
    SCOPED_TRACE(run_made ? "today's run made" : "today's run to come");
    if (run_made) {
      ASSERT_EQ(kelpday({"--run"}, today), 0) << err_.str();
    }
    // What each display file holds, day by day, from the agenda: the leaf
    // name of what was put there, "" for nothing, "as it is".
    std::map<std::string, std::string> now;
    for (const char* d : kDisplayNames) {
      for (const char* ext : {".CLR", ".BBS"}) {
        const std::string file = std::string(d) + ext;
        now[file] = dir_.exists("DISP/" + file) ? "as it is" : "";
      }
    }
    ASSERT_EQ(kelpday({"--agenda", "--json", "--days", std::to_string(kDays)}, today), 0)
        << err_.str();
    std::map<std::string, std::vector<nlohmann::json>> by_day;
    for (const nlohmann::json& j : json_lines(out_.str())) {
      if (j["action"] != "never") by_day[j["date"]].push_back(j);
    }
    ASSERT_FALSE(by_day.empty());
    for (long d = 0; d < kDays; ++d) {
      const std::string day = iso_date(add_days(today, d));
      for (const nlohmann::json& j : by_day[day]) {
        ASSERT_FALSE(j["fails"].get<bool>()) << j.dump();
        const std::string display = j["display"];
        for (const auto& f : j["files"]) {
          const std::string name = f;
          if (j.contains("problem") &&
              j["problem"].get<std::string>().find(name + " is not there") != std::string::npos) {
            continue;  // a move that found nothing leaves the file
          }
          const bool plain = name[name.find('.') + 1] == 'B';
          const std::string file = display + (plain ? ".BBS" : ".CLR");
          now[file] = j["action"] == "delete" ? "" : name;
        }
      }
      for (const auto& [file, holds] : now) {
        const std::string name = file.substr(0, file.find('.'));
        std::vector<std::string> args = {"--preview", name, "--which", "--date", day};
        if (file.ends_with(".BBS")) args.push_back("--plain");
        const int status = kelpday(args, today);
        const std::string which = out_.str();
        if (holds.empty()) {
          EXPECT_EQ(status, kExitNoDisplayFile) << day << " " << file << ": " << which;
          EXPECT_TRUE(which.starts_with("none: ")) << day << " " << file << ": " << which;
        } else if (holds == "as it is") {
          EXPECT_EQ(which.rfind(file + " as it is", 0), 0u) << day << " " << file << ": " << which;
        } else {
          EXPECT_EQ(which.rfind(holds + " (#", 0), 0u) << day << " " << file << ": " << which;
        }
        ++compared;
      }
    }
  }
  EXPECT_EQ(compared, 2 * kDays * 16);
}

// Colour and glyphs reach the terminal; a title, a query and a C1 control
// show as text, in a UTF-8 locale, one named but not installed here, and
// another; --raw is the bytes.
TEST_F(Preview, OnlyWhatAScreenShowsReachesTheTerminal) {
  const std::string art = "\x1B[1;33m\xC9 \x1B]0;t\x07\x1B[6n\x9B\x1B[0m\r\n";
  dir_.write("DISP/ART.CLR", art);
  struct Case {
    const char* locale;
    std::vector<std::string> more;
    std::string out;
  };
  const Case cases[] = {
      {"C.UTF-8", {}, "\x1B[1;33m╔ ^[]0;t^G^[[6n¢\x1B[0m\r\n"},
      {"xx_NOWHERE.UTF-8", {}, "\x1B[1;33m╔ ^[]0;t^G^[[6n¢\x1B[0m\r\n"},
      {"xx_NOWHERE.utf8", {}, "\x1B[1;33m╔ ^[]0;t^G^[[6n¢\x1B[0m\r\n"},
      {"C", {}, "\x1B[1;33m\xC9 ^[]0;t^G^[[6n<9B>\x1B[0m\r\n"},
      {"C.UTF-8", {"--raw"}, art},
      {"C", {"--raw"}, art},
  };
  for (const Case& c : cases) {
    ScopedEnv locale("LC_ALL", c.locale);
    std::vector<std::string> args = {"--preview", "ART"};
    args.insert(args.end(), c.more.begin(), c.more.end());
    EXPECT_EQ(kelpday(args, kToday), 0) << c.locale << err_.str();
    EXPECT_EQ(out_.str(), c.out) << c.locale;
  }
}

// A file of several blocks, with sequences across the blocks' bounds, comes
// out as the filter makes of it whole.
TEST_F(Preview, AFileOfManyBlocksIsFilteredWhole) {
  std::string art;
  for (int block = 1; block <= 3; ++block) {
    // cppcheck-suppress invalidFunctionArg ; the byte 0xB0 is a char of -80 where char is signed
    art.resize(static_cast<std::size_t>(block) * 65536 - 3, '\xB0');
    art += block == 2 ? "\x1B]0;title\x07" : "\x1B[1;33m";
  }
  dir_.write("DISP/BIG.CLR", art);
  ScopedEnv locale("LC_ALL", "C.UTF-8");
  EXPECT_EQ(kelpday({"--preview", "BIG"}, kToday), 0) << err_.str();
  EXPECT_EQ(out_.str(), filter_for_terminal(art, true));
  EXPECT_NE(out_.str().find("░\x1B[1;33m░"), std::string::npos);
  EXPECT_NE(out_.str().find("░^[]0;title^G░"), std::string::npos);
  EXPECT_EQ(kelpday({"--preview", "BIG", "--raw"}, kToday), 0) << err_.str();
  EXPECT_EQ(out_.str(), art);
}

// A date as far ahead as an agenda reaches, and no further; a name that
// cannot be a DOS name.
TEST_F(Preview, RefusesWhatCannotBeADateOrAName) {
  write_records({rotation("WELCOME", "WELC", 3, 0)});
  prepare_alternatives("WELC", 3);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"--preview", "WELCOME", "--which", "--date", "2038-01-01"}, 0, ""},
      {{"--preview", "WELCOME", "--date", "2038-01-02"},
       64,
       "kelpday: --date 2038-01-02 is more than 3660 days ahead (give a date up to 2038-01-01)\n"},
      {{"--preview", "WELCOME", "--date", "9999-12-31"},
       64,
       "kelpday: --date 9999-12-31 is more than 3660 days ahead (give a date up to 2038-01-01)\n"},
      {{"--preview", "WELCOMEXX"},
       64,
       "kelpday: --preview 'WELCOMEXX': the name is longer than 8 characters\n"},
      {{"--preview", "WEL COME"}, 64, "kelpday: --preview 'WEL COME': the name holds a blank\n"},
      {{"--preview", "WELC\xC9"},
       64,
       "kelpday: --preview 'WELC?': the name holds a character outside ASCII\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kelpday(c.args, kToday), c.status) << c.args[1] << " " << c.args.back();
    EXPECT_EQ(err_.str(), c.err) << c.args[1] << " " << c.args.back();
  }
}

TEST_F(Preview, ADirectoryByTheNameIsSaidToBeOne) {
  dir_.mkdir("DISP/WELCOME.CLR");
  EXPECT_EQ(kelpday({"--preview", "WELCOME"}, kToday), 1);
  EXPECT_EQ(err_.str(), "kelpday: DISP\\WELCOME.CLR is a directory\n");
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(kelpday({"--preview", "WELCOME", "--which"}, kToday), 1);
  EXPECT_EQ(out_.str(), "none: WELCOME.CLR is a directory\n");
}

}  // namespace
}  // namespace kelpday::testing
