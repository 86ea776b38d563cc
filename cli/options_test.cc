#include "cli/options.h"

#include <gtest/gtest.h>

namespace kelpday {
namespace {

// Puts the arguments into the failure message, since the table's cases have no names.
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += a + " ";
  return text;
}

TEST(ParseOptions, ModesAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::string error;  // empty: none; else a part of the message
  } cases[] = {
      {{}, Mode::manager, ""},
      {{"-C", "/bbs"}, Mode::manager, ""},
      {{"--directory=/bbs"}, Mode::manager, ""},
      {{"--run"}, Mode::run, ""},
      {{"--run", "--verbose"}, Mode::run, ""},
      {{"--verbose", "--run"}, Mode::run, ""},
      {{"--run", "--wait", "0"}, Mode::run, ""},
      {{"-w5", "--run"}, Mode::run, ""},
      {{"--dry-run", "--date", "2027-12-25"}, Mode::dry_run, ""},
      {{"--date=2028-02-29", "--dry-run"}, Mode::dry_run, ""},
      {{"--dry-run", "--verbose"}, Mode::dry_run, "--verbose goes with --run or --import only"},
      {{"-v", "--run"}, Mode::run, ""},
      {{"--run", "-vw5"}, Mode::run, ""},
      {{"--dry-run", "-v"}, Mode::dry_run, "--verbose goes with --run or --import only"},
      // An option that is refused is said, help or not.
      {{"--help", "--frob"}, Mode::help, "unknown option '--frob'"},
      {{"--bogus", "--help"}, Mode::help, "unknown option '--bogus'"},
      {{"--help", "--run", "--dry-run"}, Mode::help, ""},
      {{"--help", "--date", "soon"}, Mode::help, ""},
      {{"--version=3"}, Mode::version, "option '--version' takes no argument"},
      {{"--run=now"}, Mode::run, "option '--run' takes no argument"},
      {{"--ver=1"},
       Mode::version,
       "option '--ver' is ambiguous; it could be '--verbose' or '--version'"},
      {{"--vers=1"}, Mode::version, "option '--version' takes no argument"},
      {{"--d"},
       Mode::manager,
       "option '--d' is ambiguous; it could be '--dry-run', '--date', '--days' or '--directory'"},
      {{"--dr"}, Mode::dry_run, ""},  // a unique abbreviation
      {{"--d=1"}, Mode::manager, "option '--d' is ambiguous"},
      {{"-C", ""}, Mode::manager, "option '-C' needs a directory, not ''"},
      {{"--directory="}, Mode::manager, "option '-C' needs a directory, not ''"},
      {{"--list", "--wait", "5"}, Mode::list, "--wait goes with --run or --import only"},
      {{"--agenda", "-w0"}, Mode::agenda, "--wait goes with --run or --import only"},
      {{"--dry-run", "--wait=1"}, Mode::dry_run, "--wait goes with --run or --import only"},
      {{"--wait=1"}, Mode::manager, "--wait goes with --run or --import only"},
      {{"--import", "-", "--wait=1"}, Mode::import_text, ""},
      {{"-h"}, Mode::help, ""},
      {{"--run", "--version"}, Mode::version, ""},
      {{"-V"}, Mode::version, ""},
      {{"--frob"}, Mode::manager, "unknown option '--frob'"},
      {{"--frob=1", "--run"}, Mode::run, "unknown option '--frob=1'"},
      {{"-q", "--run"}, Mode::run, "unknown option '-q'"},
      {{"--dry-run", "--date", "2027-02-30"}, Mode::dry_run, "malformed date '2027-02-30'"},
      {{"--dry-run", "--date", "2027-13-01"}, Mode::dry_run, "malformed date"},
      {{"--dry-run", "--date", "27-12-25"}, Mode::dry_run, "malformed date"},
      {{"--dry-run", "--date", "2027-1-5"}, Mode::dry_run, "malformed date"},
      {{"--dry-run", "--date", "0000-01-01"}, Mode::dry_run, "malformed date"},
      {{"--dry-run", "--date=tomorrow"}, Mode::dry_run, "malformed date 'tomorrow'"},
      {{"--dry-run", "--date"}, Mode::dry_run, "option '--date' needs an argument"},
      {{"--run", "--date", "2027-01-01"},
       Mode::run,
       "--date goes with --dry-run or --preview only"},
      {{"--run", "--dry-run"}, Mode::run, "--run and --dry-run cannot go together"},
      {{"--run", "-C"}, Mode::run, "option '-C' needs an argument"},
      {{"--run", "--wait", "soon"}, Mode::run, "invalid wait 'soon'"},
      {{"--run", "--wait"}, Mode::run, "option '--wait' needs an argument"},
      {{"--run", "-w"}, Mode::run, "option '-w' needs an argument"},
      {{"-Vx"}, Mode::version, "unknown option '-x'"},
      {{"-xV", "--run"}, Mode::version, "unknown option '-x'"},
      {{"--run", "-qx"}, Mode::run, "unknown option '-q'"},
      {{"--run", "--wait=-1"}, Mode::run, "invalid wait '-1'"},
      {{"--verbose"}, Mode::manager, "--verbose goes with --run or --import only"},
      {{"--run", "extra"}, Mode::run, "unexpected argument 'extra'"},
      {{"--run", "--", "--dry-run"}, Mode::run, "unexpected argument '--dry-run'"},
      {{"--list"}, Mode::list, ""},
      {{"--export"}, Mode::export_text, ""},
      {{"--export", "out.jsonl", "-C", "/bbs"}, Mode::export_text, ""},
      {{"--import", "-"}, Mode::import_text, ""},
      {{"in.jsonl", "--wait=0", "--import"}, Mode::import_text, ""},
      {{"--import"}, Mode::import_text, "--import needs a FILE ('-' for standard input)"},
      {{"--import", "-", "--force"}, Mode::import_text, ""},
      {{"--export", "--force"}, Mode::export_text, "--force goes with --import only"},
      {{"--export", "a", "b"}, Mode::export_text, "unexpected argument 'b'"},
      {{"--list", "x"}, Mode::list, "unexpected argument 'x'"},
      {{"--list", "--import", "x"}, Mode::list, "--list and --import cannot go together"},
      {{"--export", "--verbose"}, Mode::export_text, "--verbose goes with --run or --import only"},
      {{"--run", "--catch-up"}, Mode::run, ""},
      {{"--catch-up", "--dry-run", "--date", "2027-12-25"}, Mode::dry_run, ""},
      {{"--catch-up"}, Mode::manager, "--catch-up goes with --run or --dry-run only"},
      {{"--agenda", "--catch-up"}, Mode::agenda, "--catch-up goes with --run or --dry-run only"},
      {{"--agenda"}, Mode::agenda, ""},
      {{"--agenda", "--from", "2028-02-29", "--days", "3660", "--json"}, Mode::agenda, ""},
      {{"--agenda", "--days=1"}, Mode::agenda, ""},
      {{"--agenda", "--days", "0"}, Mode::agenda, "invalid number of days '0' (give 1 to 3660)"},
      {{"--agenda", "--days", "3661"}, Mode::agenda, "invalid number of days '3661'"},
      {{"--agenda", "--days", "-5"}, Mode::agenda, "invalid number of days '-5'"},
      {{"--agenda", "--days", "1e3"}, Mode::agenda, "invalid number of days '1e3'"},
      {{"--agenda", "--from", "2027-02-29"}, Mode::agenda, "malformed date '2027-02-29'"},
      {{"--agenda", "--run"}, Mode::agenda, "--agenda and --run cannot go together"},
      {{"--agenda", "--verbose"}, Mode::agenda, "--verbose goes with --run or --import only"},
      {{"--agenda", "--date", "2027-01-01"},
       Mode::agenda,
       "--date goes with --dry-run or --preview only (--agenda takes --from)"},
      {{"--run", "--json"}, Mode::run, "--json goes with --agenda or --history only"},
      {{"--list", "--json"}, Mode::list, "--json goes with --agenda or --history only"},
      {{"--history", "--json"}, Mode::history, ""},
      {{"--dry-run", "--days", "14"}, Mode::dry_run, "--from and --days go with --agenda only"},
      {{"--from", "2027-01-01"}, Mode::manager, "--from and --days go with --agenda only"},
      {{"--history", "--from", "2027-01-01"},
       Mode::history,
       "--from and --days go with --agenda only (--history takes --since and --until)"},
      {{"--agenda", "--since", "2027-01-01"},
       Mode::agenda,
       "--since and --until go with --history only (--agenda takes --from and --days)"},
      {{"--import", "-", "-v"}, Mode::import_text, ""},
  };
  for (const Case& c : cases) {
    const Options parsed = parse_options(c.args);
    if (c.error.empty()) {
      EXPECT_EQ(parsed.error, "") << joined(c.args);
      EXPECT_EQ(parsed.mode, c.mode) << joined(c.args);
    } else {
      EXPECT_NE(parsed.error.find(c.error), std::string::npos)
          << joined(c.args) << ": " << parsed.error;
    }
  }
}

TEST(ParseOptions, KeepsDirectoriesDateWaitAndVerbose) {
  const Options o = parse_options(
      {"-C", "/srv/bbs", "--dry-run", "-Ckelpday", "--directory", "sub", "--date", "2028-02-29"});
  EXPECT_EQ(o.directories, (std::vector<std::string>{"/srv/bbs", "kelpday", "sub"}));
  const Options run = parse_options({"--run", "--verbose", "--wait=7"});
  EXPECT_TRUE(run.verbose);
  EXPECT_EQ(run.wait_seconds, 7);
  ASSERT_TRUE(o.date.has_value());
  EXPECT_EQ(o.date->year, 2028);
  EXPECT_EQ(o.date->month, 2);
  EXPECT_EQ(o.date->day, 29);
  EXPECT_EQ(o.date->weekday, 2);  // a Tuesday
  EXPECT_EQ(parse_options({"--run"}).wait_seconds, kDefaultLockWaitSeconds);
  const Options agenda =
      parse_options({"--agenda", "--from=2027-12-25", "--days", "365", "--json"});
  EXPECT_EQ(agenda.days, 365);
  EXPECT_TRUE(agenda.json);
  ASSERT_TRUE(agenda.from.has_value());
  EXPECT_EQ(agenda.from->weekday, 6);
  EXPECT_EQ(parse_options({"--agenda"}).days, kDefaultAgendaDays);
  EXPECT_FALSE(parse_options({"--agenda"}).from.has_value());
  EXPECT_TRUE(parse_options({"--run", "--catch-up"}).catch_up);
}

TEST(ParseOptions, KeepsTheFileOfExportAndImport) {
  EXPECT_EQ(parse_options({"--export"}).file, "");
  // The operand comes after -C and its argument here, and "/bbs" must not be taken for the FILE.
  EXPECT_EQ(parse_options({"--export", "-C", "/bbs", "out.jsonl"}).file, "out.jsonl");
  // A lone '-' is an operand to getopt, not an option, and is passed on unchanged.
  EXPECT_EQ(parse_options({"--import", "-"}).file, "-");
}

TEST(ParseOptions, EachParseStartsAfresh) {
  // getopt keeps state between calls; a parse must not see the last one's.
  EXPECT_NE(parse_options({"-x"}).error, "");
  // Would carry on from the place where the refused line stopped if the parser did not reset
  // optind.
  const Options o = parse_options({"--run"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.mode, Mode::run);
}

}  // namespace
}  // namespace kelpday

namespace kelpday {
namespace {

// --html makes a page of the agenda or of the preview, and of nothing else.
TEST(ParseOptions, HtmlGoesWithTheAgendaAndThePreview) {
  const Options a = parse_options({"--agenda", "--html", "--days", "31"});
  EXPECT_EQ(a.error, "");
  EXPECT_EQ(a.mode, Mode::agenda);
  EXPECT_TRUE(a.html && !a.json);
  const Options p = parse_options({"--html", "--preview", "WELCOME", "--plain"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.mode, Mode::preview);
  EXPECT_TRUE(p.html && p.plain);
  EXPECT_FALSE(parse_options({"--agenda"}).html);
  const std::pair<std::vector<std::string>, std::string> errors[] = {
      {{"--html"}, "--html goes with --agenda or --preview only"},
      {{"--run", "--html"}, "--html goes with --agenda or --preview only"},
      {{"--history", "--html"}, "--html goes with --agenda or --preview only"},
      {{"--list", "--html"}, "--html goes with --agenda or --preview only"},
      {{"--agenda", "--html", "--json"}, "--html and --json cannot go together"},
      {{"--preview", "X", "--html", "--raw"}, "--html cannot go with --raw or --which"},
      {{"--preview", "X", "--which", "--html"}, "--html cannot go with --raw or --which"},
      {{"--agenda", "--html=yes"}, "option '--html' takes no argument"},
  };
  for (const auto& [args, error] : errors) {
    EXPECT_EQ(parse_options(args).error, error) << args[0];
  }
}

TEST(ParseOptions, HistoryAndPreview) {
  const Options h =
      parse_options({"--history", "--since", "2027-12-01", "--until=2027-12-24", "--json"});
  EXPECT_EQ(h.error, "");
  EXPECT_EQ(h.mode, Mode::history);
  ASSERT_TRUE(h.since && h.until);
  EXPECT_EQ(h.since->day, 1);
  EXPECT_EQ(h.until->day, 24);
  EXPECT_TRUE(h.json);
  const Options p =
      parse_options({"--preview", "WELCOME", "--date", "2028-01-01", "--plain", "--which"});
  EXPECT_EQ(p.error, "");
  EXPECT_EQ(p.mode, Mode::preview);
  EXPECT_EQ(p.name, "WELCOME");
  EXPECT_TRUE(p.plain && p.which && !p.raw);
  ASSERT_TRUE(p.date);
  EXPECT_EQ(p.date->year, 2028);
  const std::pair<std::vector<std::string>, std::string> errors[] = {
      {{"--run", "--since", "2027-12-01"}, "--since and --until go with --history only"},
      {{"--history", "--until", "2027-02-30"}, "malformed date '2027-02-30'"},
      {{"--preview"}, "option '--preview' needs an argument"},
      {{"--agenda", "--which"}, "--plain, --raw and --which go with --preview only"},
      {{"--preview", "X", "--raw", "--which"}, "--raw and --which cannot go together"},
      {{"--history", "--preview", "X"}, "--history and --preview cannot go together"},
      {{"--history", "--days", "3"}, "--from and --days go with --agenda only (--history"},
  };
  for (const auto& [args, error] : errors) {
    EXPECT_NE(parse_options(args).error.find(error), std::string::npos)
        << args[0] << ": " << parse_options(args).error;
  }
}

// A mode option given twice is a usage error that names it, whatever the
// operands: the FILE or NAME meant is not clear.
TEST(ParseOptions, AModeGivenTwiceIsNamed) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--import", "x", "--import", "y"}, "--import given twice"},
      {{"--import", "--import", "x"}, "--import given twice"},
      {{"--preview", "A", "--preview", "B"}, "--preview given twice"},
      {{"--preview=A", "--preview", "A"}, "--preview given twice"},
      {{"--history", "--history"}, "--history given twice"},
      {{"--export", "a", "--export"}, "--export given twice"},
      {{"--run", "--run"}, "--run given twice"},
      {{"--agenda", "--agenda", "--run"}, "--agenda given twice"},
      {{"--agenda", "--run", "--agenda"}, "--agenda and --run cannot go together"},
  };
  for (const auto& [args, error] : cases) {
    EXPECT_EQ(parse_options(args).error, error) << joined(args);
  }
}

}  // namespace
}  // namespace kelpday
