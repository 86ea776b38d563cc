/*
 * Runs the schedule against a scratch directory and checks the display files, the stored records
 * and the reported steps. The fixture sets the shared config, writes KELPDAY.DAT from records
 * built by rotation() and dated(), and opens it; a test then runs it through run(), which traps
 * error_exit, or passes DiskActions or PlanActions with a Recorder to see the single steps.
 * Results are read back from the disk, not from current_record. Tests set up their prepared files
 * before the run, since a missing source of a copy ends it.
 */
#include "engine/schedule_run.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/config.h"
#include "common/error_testing.h"
#include "common/record.h"
#include "engine/calendar.h"
#include "engine/disk_actions.h"
#include "engine/plan_actions.h"
#include "platform/scratch_dir.h"

namespace kelpday {
namespace {

using testing::ErrorExitTrap;

// A record of kind 1 that is due at each run, so a test can rotate it repeatedly without moving
// the clock.
ScheduleRecord rotation(const char* display, const char* source, std::uint16_t file_count,
                        std::uint16_t next_index, std::uint16_t bbs_only = 0) {
  ScheduleRecord r;
  set_name_text(r.display_name, display);
  set_name_text(r.source_name, source);
  r.kind = 1;
  r.rotation_mode = 0;  // every run
  r.bbs_only = bbs_only;
  r.file_count = file_count;
  r.next_index = next_index;
  return r;
}

// A record of a dated kind. The month goes into last_run_or_month, the same field that holds the
// day stamp in a rotation record.
ScheduleRecord dated(std::uint16_t kind, const char* display, const char* source,
                     std::uint16_t month, std::uint16_t day, std::uint16_t bbs_only = 0) {
  ScheduleRecord r;
  set_name_text(r.display_name, display);
  set_name_text(r.source_name, source);
  r.kind = kind;
  r.last_run_or_month = month;
  r.day = day;
  r.bbs_only = bbs_only;
  return r;
}

// Records every report of a run.
struct Recorder : RunObserver {
  std::vector<std::pair<std::uint64_t, bool>> records;
  std::vector<Step> steps;
  void record(std::uint64_t index, const ScheduleRecord&, bool due) override {
    // Keeps the index and the due answer; records that are not due are reported too.
    records.emplace_back(index, due);
  }
  void step(const Step& s) override { steps.push_back(s); }
};

// A scratch BBS: display files in DISP, prepared files in KDAT, the data
// file in the current directory.
class ScheduleRun : public ::testing::Test {
 protected:
  // The fixed date makes dated records for month 12, day 25 due and those for other dates not.
  ScheduleRun() : clock_(make_date(2027, 12, 25)) {
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
    config = ConfigRecord{};
    // The trailing backslash is needed because file names are built by joining directory, base
    // name and extension with nothing between them.
    set_path_text(config.display_path, "DISP\\");
    set_path_text(config.data_path, "KDAT\\");
  }
  ~ScheduleRun() override {
    // The open data file and config are global, so they are reset here to keep one test from
    // reaching into the next.
    record_reset();
    config = ConfigRecord{};
  }

  // Replaces the data file with the encoded records followed by tail, which lets a test end the
  // file in an incomplete record, and leaves it open for reading and writing.
  void write_records(const std::vector<ScheduleRecord>& records, std::string tail = {}) {
    std::string bytes;
    for (const ScheduleRecord& r : records) {
      const auto b = encode_record(r);
      bytes.append(b.begin(), b.end());
    }
    dir_.write("KELPDAY.DAT", bytes + tail);
    ASSERT_TRUE(data_file_open_update());
  }
  ScheduleRecord stored(std::uint64_t index) {
    // Decodes from the file's bytes, so a change made to current_record but not written back does
    // not show. The index must lie within the file.
    const std::string bytes = dir_.read("KELPDAY.DAT").value();
    return decode_record(reinterpret_cast<const std::uint8_t*>(bytes.data()) + index * kRecordSize);
  }
  // Prepared alternatives 0..count-1 of a base name, each naming itself.
  void prepare_alternatives(const std::string& base, int count) {
    for (int i = 0; i < count; ++i) {
      for (const char* ext : {".C", ".B"}) {
        const std::string name = base + ext + std::to_string(i);
        // The contents equal the file name, such as "WELC.C1", so a display file tells which
        // alternative was installed.
        dir_.write("KDAT/" + name, name);
      }
    }
  }
  // Every file of the tree and its contents.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
      // Directories are left out, so comparing two trees shows files added, removed or changed in
      // content, but not changed permissions.
      if (!e.is_regular_file()) continue;
      const std::string rel = std::filesystem::relative(e.path(), dir_.path());
      files[rel] = dir_.read(rel).value();
    }
    return files;
  }
  // A run on the disk; returns error_exit's code, or -1000 when it returned.
  int run() {
    // Goes through the overload without actions, the one that turns a failed run into
    // error_exit(2).
    return ErrorExitTrap::exit_code_of([this] { run_schedule(clock_); });
  }

  testing::ScratchDir dir_;
  ErrorExitTrap trap_;
  FixedClock clock_;
};

// With no record to read the walk ends at index 0, which counts as success.
TEST_F(ScheduleRun, EmptyDataFileDoesNothing) {
  write_records({});
  const auto before = tree();
  EXPECT_EQ(run(), -1000);
  EXPECT_EQ(tree(), before);
}

// With 3 alternatives the sequence wraps because of file_count, with 5 because an index above 2
// goes back to 0; both give 0, 1, 2, 0, 1. The fifth run installs 1 and so stores 2.
TEST_F(ScheduleRun, AtMostThreeAlternativesTakeTurns) {
  for (std::uint16_t file_count : {3, 5}) {
    write_records({rotation("WELCOME", "WELC", file_count, 0)});
    prepare_alternatives("WELC", 5);
    for (int i : {0, 1, 2, 0, 1}) {
      ASSERT_EQ(run(), -1000);
      EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "WELC.C" + std::to_string(i)) << file_count;
      EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELC.B" + std::to_string(i)) << file_count;
    }
    EXPECT_EQ(stored(0).next_index, 2) << file_count;
    // Closes the file before the next pass writes it anew.
    data_file.close();
  }
}

// The edge cases follow from 16-bit arithmetic. File_count 0 gives a last index of 65535, so 1
// goes on to 2 and 2 goes back to 0; next_index 65535 wraps to 0 by itself. For 1 of 1, the next
// index 2 is above the last index 0, which also gives 0.
TEST_F(ScheduleRun, NextIndexAdvancesByFileCount) {
  struct Case {
    std::uint16_t next_index, file_count, after;
  } cases[] = {
      {0, 1, 0}, {0, 2, 1},  {1, 2, 0},     {1, 3, 2},     {2, 3, 0},     {2, 9, 0},
      {0, 0, 1}, {1, 0, 2},  {2, 0, 0},     {7, 3, 0},     {7, 9, 0},     {65535, 0, 0},
      {1, 1, 0}, {0, 65535, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_alternative(c.next_index, c.file_count), c.after)
        << c.next_index << " of " << c.file_count;
  }
}

// The stored index is used as it is and limited only when it advances: 7 installs ".C7", then 8 is
// above 2 and becomes 0, although file_count is 8.
TEST_F(ScheduleRun, NextIndexSevenInstallsSevenOnceThenStartsAgain) {
  write_records({rotation("NEWS", "NEWS", 8, 7)});
  prepare_alternatives("NEWS", 8);
  ASSERT_EQ(run(), -1000);
  EXPECT_EQ(dir_.read("DISP/NEWS.CLR"), "NEWS.C7");
  EXPECT_EQ(stored(0).next_index, 0);
  ASSERT_EQ(run(), -1000);
  EXPECT_EQ(dir_.read("DISP/NEWS.BBS"), "NEWS.B0");
  EXPECT_EQ(stored(0).next_index, 1);
}

// The index and the stamp share one write, so both must be in the stored record after the run. The
// old stamp of 100 is far enough back to make the record due.
TEST_F(ScheduleRun, RotationWritesNextIndexAndStampTogether) {
  ScheduleRecord r = rotation("WELCOME", "WELCOME", 3, 1);
  r.rotation_mode = 1;
  r.rotation_arg = 7;
  r.last_run_or_month = 100;
  write_records({r});
  prepare_alternatives("WELCOME", 3);
  ASSERT_EQ(run(), -1000);
  const ScheduleRecord after = stored(0);
  EXPECT_EQ(after.next_index, 2);
  EXPECT_EQ(after.last_run_or_month, day_stamp(clock_.today()));
  // Not due again the next day: nothing changes.
  clock_.set(make_date(2027, 12, 26));
  // The stamp of the 25th must now hold the record back; without it, alternative 2 would be
  // installed here.
  const auto before = tree();
  ASSERT_EQ(run(), -1000);
  EXPECT_EQ(tree(), before);
}

// No "MENU.C1" is prepared, so an attempt at the ".CLR" variant would fail and end the run with
// code 2 instead of returning.
TEST_F(ScheduleRun, BbsOnlyNeedsTheBAlternativesAlone) {
  write_records({rotation("MENU", "MENU", 3, 1, 1)});
  dir_.write("KDAT/MENU.B1", "bbs one");
  dir_.write("DISP/MENU.CLR", "colour stays");
  ASSERT_EQ(run(), -1000);
  EXPECT_EQ(dir_.read("DISP/MENU.BBS"), "bbs one");
  EXPECT_EQ(dir_.read("DISP/MENU.CLR"), "colour stays");
  EXPECT_EQ(stored(0).next_index, 2);
}

// The ".CLR" variant is copied first, so its missing source stops the record before ".B1" is
// tried, even though that one exists.
TEST_F(ScheduleRun, MissingClrAlternativeEndsWithCodeTwoBeforeTouchingAnything) {
  write_records({rotation("FIRST", "FIRST", 2, 0), rotation("WELCOME", "WELCOME", 3, 1),
                 rotation("LAST", "LAST", 2, 0)});
  prepare_alternatives("FIRST", 1);
  prepare_alternatives("LAST", 1);
  dir_.write("KDAT/WELCOME.B1", "b1");
  dir_.write("DISP/WELCOME.CLR", "old clr");
  dir_.write("DISP/WELCOME.BBS", "old bbs");
  EXPECT_EQ(run(), 2);
  // The record before it was handled, the one behind it never read.
  EXPECT_EQ(dir_.read("DISP/FIRST.CLR"), "FIRST.C0");
  // Steps of earlier records are not undone: FIRST has already advanced from 0 to 1 in the file.
  EXPECT_EQ(stored(0).next_index, 1);
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "old clr");
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "old bbs");
  EXPECT_EQ(stored(1).next_index, 1);
  EXPECT_FALSE(dir_.exists("DISP/LAST.CLR"));
  // The failure carries the name as prepared_file_name built it, with the backslash, not the path
  // on the disk.
  EXPECT_EQ(last_io_failure().name, "KDAT\\WELCOME.C1");
}

// The first copy is not rolled back when the second fails. Since next_index stays 1, the next run
// tries the same pair again.
TEST_F(ScheduleRun, MissingBbsAlternativeLeavesTheClrReplacedAndTheRecordAsItWas) {
  write_records({rotation("WELCOME", "WELCOME", 3, 1)});
  dir_.write("KDAT/WELCOME.C1", "c1");
  dir_.write("DISP/WELCOME.BBS", "old bbs");
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "c1");
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "old bbs");
  EXPECT_EQ(stored(0).next_index, 1);
}

TEST_F(ScheduleRun, RecordThatCannotBeWrittenBackEndsWithCodeTwoAfterBothCopies) {
  write_records({rotation("WELCOME", "WELCOME", 3, 0)});
  prepare_alternatives("WELCOME", 1);
  // Reopened for reading alone, the file still lets the walk load the record, so the failure comes
  // at the write-back and not before.
  ASSERT_TRUE(data_file.open(kDataFileName, "rb"));  // writes fail
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(dir_.read("DISP/WELCOME.CLR"), "WELCOME.C0");
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "WELCOME.B0");
  // The advance to 1 happened in current_record alone; the file keeps 0.
  EXPECT_EQ(stored(0).next_index, 0);
  EXPECT_EQ(last_io_failure().name, kDataFileName);
}

// The three passed-over records would be due if they were of kind 1, so it is their kind alone
// that holds them back. They are still reported to the observer, with due false, and the walk goes
// on to the record behind them.
TEST_F(ScheduleRun, OtherKindsArePassedOver) {
  ScheduleRecord deleted = rotation("deleted", "GONE", 3, 0);
  deleted.kind = 0;
  ScheduleRecord nine = deleted;
  nine.kind = 9;
  ScheduleRecord huge = deleted;
  huge.kind = 65535;
  write_records({deleted, nine, huge, rotation("AFTER", "AFTER", 1, 0)});
  prepare_alternatives("AFTER", 1);
  Recorder seen;
  DiskActions actions(&seen);
  ASSERT_TRUE(run_schedule(clock_, actions));
  EXPECT_EQ(dir_.read("DISP/AFTER.CLR"), "AFTER.C0");
  EXPECT_EQ(seen.records, (std::vector<std::pair<std::uint64_t, bool>>{
                              {0, false}, {1, false}, {2, false}, {3, true}}));
  EXPECT_EQ(stored(0).next_index, 0);
}

// The 32 extra bytes are two short of a 34-byte record. They must end the walk as the end of the
// file does, with success and no third report.
TEST_F(ScheduleRun, IncompleteLastRecordEndsTheWalk) {
  write_records({rotation("ONE", "ONE", 1, 0), rotation("TWO", "TWO", 1, 0)}, std::string(32, 'x'));
  prepare_alternatives("ONE", 1);
  prepare_alternatives("TWO", 1);
  Recorder seen;
  DiskActions actions(&seen);
  ASSERT_TRUE(run_schedule(clock_, actions));
  EXPECT_EQ(seen.records.size(), 2u);
}

// The large file checks that its whole length is copied, and the empty one that an empty source
// still replaces the old display file.
TEST_F(ScheduleRun, CopyOnlineCopiesOnItsDateOnly) {
  write_records({dated(3, "XMAS", "XMASSRC", 12, 25), dated(3, "NEWYEAR", "NY", 1, 1)});
  std::string big(12000, 'z');
  big[0] = 'a';
  dir_.write("KDAT/XMASSRC.CLR", big);
  dir_.write("KDAT/XMASSRC.BBS", "");
  dir_.write("DISP/XMAS.BBS", "old");
  Recorder seen;
  DiskActions actions(&seen);
  ASSERT_TRUE(run_schedule(clock_, actions));
  EXPECT_EQ(dir_.read("DISP/XMAS.CLR"), big);
  EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "");
  EXPECT_EQ(dir_.read("KDAT/XMASSRC.CLR"), big);  // a copy leaves the prepared file
  // Two variants of the one due record; NEWYEAR adds no step.
  ASSERT_EQ(seen.steps.size(), 2u);
  EXPECT_EQ(seen.steps[0].bytes, 12000u);
  EXPECT_FALSE(dir_.exists("DISP/NEWYEAR.CLR"));
  // The dated kinds never change their records.
  EXPECT_EQ(dir_.read("KELPDAY.DAT")->size(), 2 * kRecordSize);
  // Still the month: a rotation's day stamp written here would spoil the record's date.
  EXPECT_EQ(stored(0).last_run_or_month, 12);
}

// Unlike a move, a copy treats a missing source as a failure, and it ends before the ".BBS"
// variant, whose source is there.
TEST_F(ScheduleRun, CopyOnlineWithAMissingSourceEndsWithCodeTwo) {
  write_records({dated(3, "XMAS", "XMAS", 12, 25)});
  dir_.write("KDAT/XMAS.BBS", "bbs");
  dir_.write("DISP/XMAS.CLR", "old");
  EXPECT_EQ(run(), 2);
  EXPECT_EQ(dir_.read("DISP/XMAS.CLR"), "old");
  EXPECT_FALSE(dir_.exists("DISP/XMAS.BBS"));
}

// A missing prepared file makes a move do nothing, so the old display file must not be removed
// ahead of the check for its source.
TEST_F(ScheduleRun, MoveOnlineNeverLosesTheDisplayFile) {
  write_records({dated(2, "XMAS", "XMAS", 12, 25)});
  dir_.write("KDAT/XMAS.CLR", "prepared clr");
  dir_.write("DISP/XMAS.CLR", "old clr");
  dir_.write("DISP/XMAS.BBS", "old bbs");  // its prepared file is missing
  ASSERT_EQ(run(), -1000);
  EXPECT_EQ(dir_.read("DISP/XMAS.CLR"), "prepared clr");
  EXPECT_FALSE(dir_.exists("KDAT/XMAS.CLR"));
  EXPECT_EQ(dir_.read("DISP/XMAS.BBS"), "old bbs");
  // A second run on the date finds the prepared files gone and keeps all.
  const auto before = tree();
  ASSERT_EQ(run(), -1000);
  EXPECT_EQ(tree(), before);
}

// Source names are empty because deleting uses display names alone. MENU has bbs_only set, so its
// ".CLR" file stays.
TEST_F(ScheduleRun, DeleteOfflineDeletesAndFindsNothingTheSecondTime) {
  write_records({dated(4, "XMAS", "", 12, 25), dated(4, "MENU", "", 12, 25, 1)});
  dir_.write("DISP/XMAS.CLR", "c");
  dir_.write("DISP/XMAS.BBS", "b");
  dir_.write("DISP/MENU.CLR", "c");
  dir_.write("DISP/MENU.BBS", "b");
  Recorder seen;
  DiskActions actions(&seen);
  ASSERT_TRUE(run_schedule(clock_, actions));
  EXPECT_FALSE(dir_.exists("DISP/XMAS.CLR"));
  EXPECT_FALSE(dir_.exists("DISP/XMAS.BBS"));
  EXPECT_TRUE(dir_.exists("DISP/MENU.CLR"));
  EXPECT_FALSE(dir_.exists("DISP/MENU.BBS"));
  const auto before = tree();
  // Drops the steps of the first run, so that the count below is that of the second: two for XMAS
  // and one for MENU.
  seen.steps.clear();
  ASSERT_TRUE(run_schedule(clock_, actions));
  EXPECT_EQ(tree(), before);
  ASSERT_EQ(seen.steps.size(), 3u);
  for (const Step& s : seen.steps) EXPECT_EQ(s.result, StepResult::nothing_to_do) << s.target;
}

// Trailing blanks must not get into the file names, and a file must be found whatever the case of
// its name on the disk.
TEST_F(ScheduleRun, BlankPaddedAndLowerCaseNamesDesignateTheSameFiles) {
  write_records({rotation("WELCOME ", "WELC    ", 3, 0), dated(3, "NEWS    ", "NEWSSRC ", 12, 25)});
  dir_.write("KDAT/welc.c0", "clr zero");
  dir_.write("KDAT/Welc.B0", "bbs zero");
  dir_.write("DISP/welcome.clr", "old");
  dir_.write("KDAT/NEWSSRC.CLR", "news clr");
  dir_.write("KDAT/NEWSSRC.BBS", "news bbs");
  ASSERT_EQ(run(), -1000);
  // The existing lower-case file is replaced under its own name; a second file in capitals would
  // leave two that designate the same display file.
  EXPECT_EQ(dir_.read("DISP/welcome.clr"), "clr zero");
  EXPECT_EQ(dir_.read("DISP/WELCOME.BBS"), "bbs zero");
  EXPECT_EQ(dir_.read("DISP/NEWS.CLR"), "news clr");
  EXPECT_FALSE(dir_.exists("DISP/WELCOME.CLR"));
}

// Needs no files: the name functions read config and current_record, which are set directly here.
// The blank after WELCOME must not end up before the extension.
TEST_F(ScheduleRun, FileNamesArePlainConcatenations) {
  config = ConfigRecord{};
  set_path_text(config.display_path, "D:\\BBS\\DISP\\");
  set_path_text(config.data_path, "D:\\KDAT\\");
  current_record = rotation("WELCOME ", "SRC", 3, 1);
  EXPECT_EQ(prepared_file_name(".C1"), "D:\\KDAT\\SRC.C1");
  EXPECT_EQ(display_file_name(".CLR"), "D:\\BBS\\DISP\\WELCOME.CLR");
}

// The first record is due only if its single test gets the first answer of the clock; a second
// test would see 1 January. The second record is due only if the clock is asked again, so a date
// taken once for the whole run would fail too.
TEST_F(ScheduleRun, EachRecordIsTestedAgainstTheClockOfItsTurn) {
  // A clock that passes midnight after the first record's test.
  struct MidnightClock : Clock {
    // Mutable because today() is const but has to count its calls.
    mutable int calls = 0;
    CivilDate today() const override {
      return ++calls == 1 ? make_date(2027, 12, 31) : make_date(2028, 1, 1);
    }
  } clock;
  write_records({dated(3, "OLDYEAR", "OLD", 12, 31), dated(3, "NEWYEAR", "NEW", 1, 1)});
  for (const char* f : {"KDAT/OLD.CLR", "KDAT/OLD.BBS", "KDAT/NEW.CLR", "KDAT/NEW.BBS"}) {
    dir_.write(f, f);
  }
  DiskActions actions;
  ASSERT_TRUE(run_schedule(clock, actions));
  EXPECT_TRUE(dir_.exists("DISP/OLDYEAR.CLR"));
  EXPECT_TRUE(dir_.exists("DISP/NEWYEAR.CLR"));
}

// The six steps are two copies and a write-back for WELCOME, two moves for XMAS and one removal
// for OLD, which has bbs_only set. LATER is reported as not due and adds none.
TEST_F(ScheduleRun, DryRunChangesNothingAndTellsEveryStep) {
  ScheduleRecord every7 = rotation("WELCOME", "WELCOME", 3, 1);
  every7.rotation_mode = 1;
  every7.rotation_arg = 7;
  write_records({every7, dated(2, "XMAS", "XMAS", 12, 25), dated(4, "OLD", "", 12, 25, 1),
                 dated(3, "LATER", "LATER", 12, 26)});
  prepare_alternatives("WELCOME", 3);
  dir_.write("KDAT/XMAS.BBS", "prepared");
  dir_.write("DISP/OLD.BBS", "to go");
  const auto before = tree();
  Recorder seen;
  PlanActions plan(&seen);
  ASSERT_TRUE(run_schedule(clock_, plan));
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(seen.records, (std::vector<std::pair<std::uint64_t, bool>>{
                              {0, true}, {1, true}, {2, true}, {3, false}}));
  ASSERT_EQ(seen.steps.size(), 6u);
  EXPECT_EQ(seen.steps[0].kind, StepKind::copy);
  EXPECT_EQ(seen.steps[0].source, "KDAT\\WELCOME.C1");
  EXPECT_EQ(seen.steps[0].result, StepResult::planned);
  // The length of the contents "WELCOME.C1", taken from the prepared file although nothing is
  // copied.
  EXPECT_EQ(seen.steps[0].bytes, 10u);
  EXPECT_EQ(seen.steps[2].kind, StepKind::write_record);
  EXPECT_EQ(seen.steps[2].record.next_index, 2);
  EXPECT_EQ(seen.steps[2].record.last_run_or_month, day_stamp(clock_.today()));
  EXPECT_EQ(seen.steps[3].result, StepResult::nothing_to_do);  // XMAS.CLR not prepared
  EXPECT_EQ(seen.steps[4].result, StepResult::planned);
  EXPECT_EQ(seen.steps[5].kind, StepKind::remove);
  EXPECT_EQ(seen.steps[5].target, "DISP\\OLD.BBS");
  EXPECT_EQ(seen.steps[5].result, StepResult::planned);
}

// The display file is made read-only, so the first planned copy fails and the plan stops where a
// real run would: one step, and no report of the second record.
TEST_F(ScheduleRun, DryRunForeseesTheFailureThatWouldEndTheRun) {
  write_records({rotation("RO", "RO", 1, 0), rotation("NEVER", "NEVER", 1, 0)});
  prepare_alternatives("RO", 1);
  prepare_alternatives("NEVER", 1);
  dir_.write("DISP/RO.CLR", "read-only");
  ::chmod(dir_.at("DISP/RO.CLR").c_str(), 0444);
  Recorder seen;
  PlanActions plan(&seen);
  EXPECT_FALSE(run_schedule(clock_, plan));
  ASSERT_EQ(seen.steps.size(), 1u);
  EXPECT_EQ(seen.steps[0].result, StepResult::failed);
  EXPECT_NE(seen.steps[0].reason.find("DISP\\RO.CLR"), std::string::npos);
  EXPECT_EQ(seen.records.size(), 1u);
}

// Calls the operations directly, without the walk, so each has to ask its own due rule. On the
// 24th, a Friday, none may report a step.
TEST_F(ScheduleRun, EachOperationAsksItsDueRuleFirst) {
  write_records({});
  dir_.write("KDAT/XMAS.CLR", "clr");
  dir_.write("KDAT/XMAS.BBS", "bbs");
  ScheduleRecord saturday = rotation("XMAS", "XMAS", 1, 0);
  saturday.rotation_mode = 2;
  saturday.rotation_arg = 6;  // 25 December 2027 is a Saturday
  dir_.write("KDAT/XMAS.C0", "c0");
  dir_.write("KDAT/XMAS.B0", "b0");
  struct Case {
    int day;            // of December 2027
    // Works as a factor, 0 or 1: on the 25th the copy, the move and the deletion add two steps
    // each and the rotation three, giving totals of 2, 4, 6 and 9.
    std::size_t steps;  // reported by each operation when it runs
  } cases[] = {{24, 0}, {25, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    clock_.set(make_date(2027, 12, c.day));
    Recorder seen;
    PlanActions plan(&seen);
    current_record = dated(3, "XMAS", "XMAS", 12, 25);
    EXPECT_TRUE(copy_online(clock_, plan));
    EXPECT_EQ(seen.steps.size(), 2 * c.steps);
    current_record.kind = 2;
    move_online(clock_, plan);
    EXPECT_EQ(seen.steps.size(), 4 * c.steps);
    current_record.kind = 4;
    delete_offline(clock_, plan);
    EXPECT_EQ(seen.steps.size(), 6 * c.steps);
    current_record = saturday;
    EXPECT_TRUE(rotate_record(0, clock_, plan));
    EXPECT_EQ(seen.steps.size(), 9 * c.steps);  // two copies and the write-back
  }
}

// The plan has to come first, because the real run moves RO.BBS away and a later plan would find
// nothing to move. Both runs return true, since a refused move does not end the run.
TEST_F(ScheduleRun, DryRunTellsTheMovesARunWouldRefuse) {
  write_records({dated(2, "RO", "RO", 12, 25)});
  dir_.write("KDAT/RO.CLR", "prepared clr");
  dir_.write("KDAT/RO.BBS", "prepared bbs");
  dir_.write("DISP/RO.CLR", "read-only");
  ::chmod(dir_.at("DISP/RO.CLR").c_str(), 0444);
  Recorder planned;
  PlanActions plan(&planned);
  ASSERT_TRUE(run_schedule(clock_, plan));
  Recorder done;
  DiskActions disk(&done);
  ASSERT_TRUE(run_schedule(clock_, disk));
  // The dry run and the run agree: the read-only display file is refused,
  // the other one is moved.
  ASSERT_EQ(planned.steps.size(), 2u);
  ASSERT_EQ(done.steps.size(), 2u);
  EXPECT_EQ(planned.steps[0].result, StepResult::failed);
  EXPECT_NE(planned.steps[0].reason.find("DISP\\RO.CLR"), std::string::npos);
  EXPECT_EQ(done.steps[0].result, StepResult::failed);
  EXPECT_EQ(planned.steps[1].result, StepResult::planned);
  EXPECT_EQ(done.steps[1].result, StepResult::done);
  EXPECT_EQ(dir_.read("DISP/RO.CLR"), "read-only");
  EXPECT_EQ(dir_.read("KDAT/RO.CLR"), "prepared clr");
  EXPECT_EQ(dir_.read("DISP/RO.BBS"), "prepared bbs");
}

}  // namespace
}  // namespace kelpday
