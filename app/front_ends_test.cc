// `kelpday --run` and the manager's File > Rotate from the same start
// states: the same display and prepared files, records, run state, log and
// history lines (the program's name aside), and the same failures and
// warnings told.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/options.h"
#include "commit/run_state.h"
#include "common/config.h"
#include "common/error.h"
#include "common/history_writer.h"
#include "common/left_records_testing.h"
#include "manager/file_commands.h"
#include "manager/manager_fixture.h"
#include "platform/directory_lock.h"
#include "platform/permission_checks.h"
#include "steps/calendar.h"
#include "tests/reference/bbs_fixture.h"

namespace kelpday::testing {
namespace {

const CivilDate kToday = make_date(2027, 1, 4);  // a Monday

// What a run left and told, in terms both front ends share.
struct Seen {
  std::map<std::string, std::string> files;  // every file but the lock and the history
  std::vector<std::string> history;          // "PROGRAM DAY ..." without the time
  std::vector<std::string> failures;         // "DAY #N" of each failing record
  std::vector<std::string> warnings;
  int status = 0;  // --run's exit status; Rotate: 0 or 2
};

std::string history_line(const HistoryEntry& e) {
  // Today's lines are the run's ("run") or the manager's ("manager").
  const std::string program = e.program == "catch-up" ? e.program : "today";
  std::ostringstream s;
  s << program << " " << e.day << " ";
  if (e.type == HistoryType::total) {
    s << "total " << e.records << "/" << e.changed << "/" << e.failed;
  } else {
    s << "#" << e.record.value_or(0) << " " << e.name << " " << e.action << " " << e.from << " "
      << e.to;
  }
  s << " " << e.result << " " << e.reason;
  return s.str();
}

class FrontEnds : public ManagerTest {
 protected:
  // An every-run rotation, a Monday rotation, a copy on a missed day, a
  // move the day before today, and an every-run rotation whose prepared
  // files are missing.
  void lay_out(const std::string& run_state) {
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove_all(e.path());
    }
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    write_config("DISP\\", "KDAT\\", 1);
    ScheduleRecord every_run = rotation("WELCOME", "WELC", 3, 0);
    every_run.rotation_mode = 3;
    ScheduleRecord monday = rotation("NEWS", "NEWS", 2, 1);
    monday.rotation_mode = 2;
    monday.rotation_arg = 1;
    ScheduleRecord missing = rotation("MISSING", "MISS", 2, 0);
    missing.rotation_mode = 3;
    write_schedule(
        {every_run, monday, dated(3, "EVE", "EVE", 1, 2), dated(2, "XMAS", "XMAS", 1, 3), missing});
    for (const char* base : {"WELC", "NEWS"}) {
      for (int i = 0; i < 3; ++i) {
        for (const char* ext : {".C", ".B"}) {
          const std::string name = std::string(base) + ext + std::to_string(i);
          dir_.write("KDAT/" + name, name);
        }
      }
    }
    dir_.write("KDAT/EVE.CLR", "eve colour");
    dir_.write("KDAT/EVE.BBS", "eve plain");
    dir_.write("KDAT/XMAS.BBS", "xmas plain");
    dir_.write("DISP/WELCOME.CLR", "old welcome");
    dir_.write("KELPDAY.RUN", run_state);
  }

  void write_schedule(std::vector<ScheduleRecord> records) {
    records_ = std::move(records);
    std::string bytes;
    for (const ScheduleRecord& r : records_) {
      const auto b = encode_record(r);
      bytes.append(b.begin(), b.end());
    }
    dir_.write(kDataFileName, bytes);
  }

  Seen seen(int status) const {
    Seen s;
    s.status = status;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
      if (!e.is_regular_file()) continue;
      const std::string rel = std::filesystem::relative(e.path(), dir_.path());
      if (rel == "KELPDAY.LCK" || rel == "KELPDAY.HIS") continue;
      s.files[rel] = dir_.read(rel).value();
    }
    read_history({}, {}, [&](const HistoryEntry& e) { s.history.push_back(history_line(e)); });
    return s;
  }

  Seen run_command_line_run(const std::vector<std::string>& args) {
    const ErrorExitTrap trap;
    std::ostringstream out, err;
    FixedClock clock(kToday);
    int status = 0;
    int code = -1000;
    within_([&] {
      code = ErrorExitTrap::exit_code_of(
          [&] { status = run_command_line(parse_options(args), clock, out, err); });
    });
    record_reset();
    Seen s = seen(code == -1000 ? status : code);
    // "kelpday: warning: SENTENCE" and "kelpday: [DAY: ]#N NAME: ..."
    const std::string warning = "kelpday: warning: ";
    const std::string prefix = "kelpday: ";
    std::istringstream lines(err.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(warning)) {
        s.warnings.push_back(line.substr(warning.size()));
        continue;
      }
      if (!line.starts_with(prefix)) continue;
      std::string rest = line.substr(prefix.size());
      std::string day = iso_date(kToday);
      if (rest.size() > 12 && rest[4] == '-' && rest[7] == '-' && rest.compare(10, 2, ": ") == 0) {
        day = rest.substr(0, 10);
        rest = rest.substr(12);
      }
      if (rest.empty() || rest[0] != '#') continue;
      const std::string record = rest.substr(0, rest.find(' '));
      // "... (on 3 days, 2027-01-02 to 2027-01-04)": a record that failed
      // the same way on days that follow each other here.
      if (const std::size_t on = rest.rfind(" (on ");
          on != std::string::npos && rest.ends_with(")")) {
        const long days = std::stol(rest.substr(on + 5));
        const std::size_t from = rest.find(", ", on) + 2;
        const std::optional<CivilDate> first = parse_iso_date(rest.substr(from, 10));
        EXPECT_TRUE(first) << line;
        if (!first) continue;
        EXPECT_EQ(rest.substr(from + 14, 10), iso_date(add_days(*first, days - 1))) << line;
        for (long d = 0; d < days; ++d)
          s.failures.push_back(iso_date(add_days(*first, d)) + " " + record);
        continue;
      }
      s.failures.push_back(day + " " + record);
    }
    return s;
  }

  // `ends`: Rotate ends the manager (error 2), as it must when the
  // schedule or its run state cannot be used.
  Seen rotate(bool ends = false) {
    const ErrorExitTrap trap;
    // The manager as it starts: the configuration read, the log set up.
    error_init("KELPDAY 2.20", kLogFileName, nullptr, nullptr, 1, 3, kKelpdayMessages);
    EXPECT_TRUE(config_read());
    FixedClock clock(kToday);
    int code = -1000;
    within_(
        [&] { code = ErrorExitTrap::exit_code_of([&] { outcome_ = rotate_schedule(clock); }); });
    const RotateOutcome& outcome = outcome_;
    record_reset();
    EXPECT_TRUE(outcome.refused.empty()) << outcome.refused;
    EXPECT_EQ(code != -1000, ends) << "Rotate ended the manager: " << code;
    Seen s = seen(code != -1000 ? code
                  : !outcome.summary.failures.empty() || !outcome.caught_up_failures.empty() ||
                          !outcome.not_recorded.empty()
                      ? 2
                      : 0);
    for (const CaughtUpFailure& f : outcome.caught_up_failures) {
      s.failures.push_back(iso_date(f.day) + " #" + std::to_string(f.failure.index));
    }
    for (const RunFailure& f : outcome.summary.failures) {
      s.failures.push_back(iso_date(kToday) + " #" + std::to_string(f.index));
    }
    s.warnings = outcome.warnings;
    s.warnings.insert(s.warnings.end(), outcome.summary.warnings.begin(),
                      outcome.summary.warnings.end());
    return s;
  }

  std::vector<ScheduleRecord> records_;
  // How both front ends are called: as they are, or as the files' owner
  // without privilege.
  std::function<void(const std::function<void()>&)> within_ = [](const std::function<void()>& f) {
    f();
  };
  RotateOutcome outcome_;  // the last Rotate's
};

// A record as a catch-up cut short writes it back: two rotations on.
PendingRecord rotated_twice(std::uint64_t index, const ScheduleRecord& was) {
  ScheduleRecord now = was;
  now.next_index = static_cast<std::uint16_t>((was.next_index + 2) % was.file_count);
  return {index, was, now};
}

PendingCatchUp making_mark() {
  PendingCatchUp mark = catch_up_mark(make_date(2027, 1, 3));
  mark.making = make_date(2027, 1, 2);
  return mark;
}

TEST_F(FrontEnds, RunAndRotateLeaveAndTellTheSame) {
  lay_out(format_run_state(make_date(2027, 1, 1)));
  const ScheduleRecord every_run = records_[0];
  const struct Case {
    const char* what;
    std::string run_state;
    std::size_t failures;  // failing records told by both
    std::size_t history;   // history lines of both
    std::size_t warnings = 0;
  } cases[] = {
      {"a plain day", format_run_state(make_date(2027, 1, 3)), 1, 6},
      // Without --catch-up only today's run is made.
      {"missed days", format_run_state(make_date(2027, 1, 1)), 1, 6},
      // The days are made again from the records as they are: the missing
      // record fails on each of them.
      {"a mark without its record list",
       format_run_state(make_date(2027, 1, 1), catch_up_mark(make_date(2027, 1, 3))), 3, 18},
      {"a mark with its record list",
       format_run_state(make_date(2027, 1, 1),
                        files_in_place_mark(make_date(2027, 1, 3), make_date(2027, 1, 3),
                                            {rotated_twice(0, every_run)}, {"KDAT\\XMAS.BBS"})),
       1, 6},
      // The record was written back before the cut: written again as it
      // is, with nothing to say.
      {"a mark whose record is already written",
       format_run_state(make_date(2027, 1, 1),
                        files_in_place_mark(make_date(2027, 1, 3), make_date(2027, 1, 3),
                                            {{0, rotated_twice(0, every_run).now, every_run}})),
       1, 6},
      // A day made on the disk, cut before any of its commits: it and the
      // days after it are made again from the records.
      {"a mark of a day being made", format_run_state(make_date(2027, 1, 1), making_mark()), 3, 18},
      // The schedule was edited since: the record is left as it is, and
      // both say so.
      {"a mark whose record changed since",
       format_run_state(make_date(2027, 1, 1),
                        files_in_place_mark(make_date(2027, 1, 3), make_date(2027, 1, 3),
                                            {rotated_twice(0, rotation("OTHER", "OTHER", 3, 1))})),
       1, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lay_out(c.run_state);
    const Seen run = run_command_line_run({"--run"});
    lay_out(c.run_state);
    const Seen rotated = rotate();
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(rotated.status, run.status);
    EXPECT_EQ(rotated.files, run.files);
    EXPECT_EQ(rotated.history, run.history);
    EXPECT_EQ(rotated.failures, run.failures);
    EXPECT_EQ(rotated.warnings, run.warnings);
    EXPECT_EQ(run.failures.size(), c.failures);
    EXPECT_EQ(run.history.size(), c.history);
    EXPECT_EQ(run.warnings.size(), c.warnings);
    EXPECT_EQ(run.files.at("KELPDAY.RUN"),
              ran_state(iso_date(kToday), run.files.at(kDataFileName)));
    EXPECT_EQ(run.files.at("KELPDAY.LOG"), "KELPDAY 2.20: File I/O Error\r\n");
  }
}

// The files of a tree but the directory locks (which a run leaves in
// place, whatever it did).
std::map<std::string, std::string> without_locks(std::map<std::string, std::string> files) {
  std::erase_if(files, [](const auto& f) { return f.first.ends_with(kDirectoryLockFileName); });
  return files;
}

// A catch-up is --run's alone (Rotate makes no missed day); the days it
// makes are in the history as those that finish a catch-up cut short are,
// for both front ends.
TEST_F(FrontEnds, AFinishedCatchUpIsToldAsAMadeOneIs) {
  lay_out(format_run_state(make_date(2027, 1, 1)));
  const Seen caught_up = run_command_line_run({"--run", "--catch-up"});
  lay_out(format_run_state(make_date(2027, 1, 1), catch_up_mark(make_date(2027, 1, 3))));
  const Seen finished = rotate();
  EXPECT_EQ(finished.files, caught_up.files);
  EXPECT_EQ(finished.history, caught_up.history);
  EXPECT_EQ(finished.failures, caught_up.failures);
  EXPECT_EQ(caught_up.failures,
            (std::vector<std::string>{"2027-01-02 #4", "2027-01-03 #4", "2027-01-04 #4"}));
  EXPECT_EQ(caught_up.files.at("DISP/EVE.CLR"), "eve colour");
  EXPECT_EQ(caught_up.files.at("DISP/XMAS.BBS"), "xmas plain");
  EXPECT_EQ(caught_up.files.count("KDAT/XMAS.BBS"), 0u);
}

// What ends or marks a run, from the same start states through both front
// ends: a run state that cannot be read stops the run before any file
// changes (a catch-up's mark in it must not be written over); failures of
// the days a catch-up finishes count as today's do; a run state that cannot
// take today's date is said and logged.
TEST_F(FrontEnds, BothEndOrMarkARunTheSameWay) {
  const PendingCatchUp mark = catch_up_mark(make_date(2027, 1, 3));
  const std::string marked = format_run_state(make_date(2027, 1, 1), mark);
  struct Case {
    const char* what;
    std::function<void()> set_up;
    bool rotate_ends;                      // Rotate ends the manager
    std::vector<std::string> failures;     // told by both
    std::optional<std::string> run_state;  // KELPDAY.RUN after; nullopt: not a file
  };
  const Case cases[] = {
      {"a run state that cannot be read",
       [&] {
         lay_out(marked);
         ASSERT_EQ(::chmod("KELPDAY.RUN", 0), 0);
         within_ = [](const std::function<void()>& f) { ASSERT_TRUE(with_permission_checks(f)); };
       },
       true,
       {},
       marked},
      // The days made up fail on a Saturday rotation whose prepared files
      // are gone; today, a Monday, nothing fails.
      {"failed days of a finished catch-up",
       [&] {
         lay_out(marked);
         ScheduleRecord saturday = rotation("GONE", "GONE", 2, 0);
         saturday.rotation_mode = 2;
         saturday.rotation_arg = 6;
         write_schedule({records_[0], records_[1], saturday});
       },
       false,
       {"2027-01-02 #2"},
       format_run_state(kToday)},
      // A directory in its place: read as no date, not replaced.
      {"a run state that cannot be written",
       [&] {
         lay_out("");
         std::filesystem::remove("KELPDAY.RUN");
         dir_.mkdir("KELPDAY.RUN");
         dir_.mkdir("KELPDAY.RUN/IN");
         write_schedule({records_[0], records_[1]});
       },
       false,
       {},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set_up();
    const std::map<std::string, std::string> before = seen(0).files;
    const Seen run = run_command_line_run({"--run"});
    c.set_up();
    const Seen rotated = rotate(c.rotate_ends);
    within_ = [](const std::function<void()>& f) { f(); };
    ::chmod("KELPDAY.RUN", 0644);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(rotated.files, run.files);
    EXPECT_EQ(rotated.history, run.history);
    EXPECT_EQ(run.failures, c.failures);
    EXPECT_EQ(rotated.failures, c.failures);
    EXPECT_EQ(run.files.at("KELPDAY.LOG"), "KELPDAY 2.20: File I/O Error\r\n");
    if (c.run_state) {
      // The date line (or the mark), before what the run left of the records.
      const std::string state = dir_.read("KELPDAY.RUN").value_or("");
      EXPECT_EQ(state.substr(0, state.find("left ")), *c.run_state) << state;
    } else {
      EXPECT_TRUE(std::filesystem::is_directory("KELPDAY.RUN/IN"));
    }
    if (c.rotate_ends) {
      // Nothing changed but the log.
      std::map<std::string, std::string> without_log = without_locks(run.files);
      without_log.erase("KELPDAY.LOG");
      EXPECT_EQ(without_log, before);
      continue;
    }
    EXPECT_EQ(rotated.status, 2);
    const std::vector<std::string> lines = rotate_outcome_lines(outcome_);
    const bool told_not_kept = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.starts_with("The date of the run was not kept: KELPDAY.RUN");
    });
    EXPECT_EQ(told_not_kept, !c.run_state.has_value());
    EXPECT_EQ(outcome_.not_recorded.empty(), c.run_state.has_value()) << outcome_.not_recorded;
  }
}

// A display directory that another schedule is changing: Rotate says so in
// its pop-up, which holds at most 76 characters, and changes nothing.
TEST_F(FrontEnds, ABusyDirectoryIsToldWithinThePopUp) {
  lay_out(format_run_state(make_date(2027, 1, 3)));
  const std::string long_name = "DISPLAY_FILES_OF_THE_FIRST_NODE_OF_THIS_BOARD";
  dir_.mkdir(long_name);
  write_config(long_name + "\\", "KDAT\\", 1);
  DirectoryLocks other;
  ASSERT_EQ(other.acquire({long_name}, std::chrono::milliseconds(0)), DirectoryLocks::Status::held);
  const std::map<std::string, std::string> before = seen(0).files;
  const ErrorExitTrap trap;
  error_init("KELPDAY 2.20", kLogFileName, nullptr, nullptr, 1, 3, kKelpdayMessages);
  ASSERT_TRUE(config_read());
  FixedClock clock(kToday);
  RotateOutcome outcome;
  EXPECT_EQ(ErrorExitTrap::exit_code_of([&] { outcome = rotate_schedule(clock); }), -1000);
  record_reset();
  EXPECT_FALSE(outcome.ran);
  EXPECT_EQ(outcome.refused,
            ("Busy: another schedule is changing " + long_name + "\\").substr(0, 76));
  EXPECT_EQ(without_locks(seen(0).files), without_locks(before));
}

}  // namespace
}  // namespace kelpday::testing
