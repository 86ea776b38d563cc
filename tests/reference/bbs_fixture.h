// A scratch BBS for the engine's tests on the disk: display files in DISP,
// prepared files in KDAT, KELPDAY.DAT in the current directory, and runs of
// the planner and the executor on them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "commit/group_disk_files.h"
#include "commit/schedule_file.h"
#include "common/left_records_testing.h"
#include "common/record.h"
#include "engine/planner.h"
#include "platform/scratch_dir.h"
#include "steps/executor.h"
#include "tests/reference/step_disk_files.h"
#include "tests/reference/step_executor.h"

namespace kelpday::testing {

inline ScheduleRecord rotation(const char* display, const char* source, std::uint16_t file_count,
                               std::uint16_t next_index, std::uint16_t bbs_only = 0) {
  ScheduleRecord r;
  set_name_text(r.display_name, display);
  set_name_text(r.source_name, source);
  r.kind = 1;
  r.bbs_only = bbs_only;
  r.file_count = file_count;
  r.next_index = next_index;
  return r;
}

inline ScheduleRecord dated(std::uint16_t kind, const char* display, const char* source,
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

// The names of random schedules: few, so that records share display and
// prepared files.
inline const char* const kDisplayNames[] = {"WELCOME", "NEWS", "MENU", "BULL",
                                            "LOGON",   "XMAS", "SALE", "INFO"};
inline const char* const kSourceNames[] = {"WELC", "NEWS", "MENU", "BULL", "LOGO", "XMAS"};

// A number below n from the test's random sequence.
inline int pick(std::mt19937& rng, int n) {
  return static_cast<int>(rng() % static_cast<unsigned>(n));
}

// A random schedule over those names: rotations of every mode, dated
// records in the first three months, some .BBS only (with 1 or 0xFFFF).
inline std::vector<ScheduleRecord> random_records(std::mt19937& rng, int count) {
  std::vector<ScheduleRecord> records;
  for (int i = 0; i < count; ++i) {
    const char* display = kDisplayNames[pick(rng, 8)];
    const char* source = kSourceNames[pick(rng, 6)];
    const std::uint16_t bbs_only = pick(rng, 4) == 0 ? (pick(rng, 2) ? 1 : 0xFFFF) : 0;
    const int kind = 1 + pick(rng, 4);
    if (kind == 1) {
      ScheduleRecord r = rotation(display, source, static_cast<std::uint16_t>(pick(rng, 6)),
                                  static_cast<std::uint16_t>(pick(rng, 4)), bbs_only);
      r.rotation_mode = static_cast<std::uint16_t>(pick(rng, 4));
      r.rotation_arg =
          static_cast<std::uint16_t>(r.rotation_mode == 2 ? pick(rng, 8) : pick(rng, 10));
      r.last_run_or_month = static_cast<std::uint16_t>(13870 + pick(rng, 30));
      records.push_back(r);
    } else {
      records.push_back(dated(static_cast<std::uint16_t>(kind), display, source,
                              static_cast<std::uint16_t>(1 + pick(rng, 3)),
                              static_cast<std::uint16_t>(1 + pick(rng, 31)), bbs_only));
    }
  }
  return records;
}

class ScratchBbs : public ::testing::Test {
 protected:
  ScratchBbs() {
    dir_.mkdir("DISP");
    dir_.mkdir("KDAT");
  }

  void write_records(const std::vector<ScheduleRecord>& records, const std::string& tail = {}) {
    std::string bytes;
    for (const ScheduleRecord& r : records) {
      const auto b = encode_record(r);
      bytes.append(b.begin(), b.end());
    }
    dir_.write(kDataFileName, bytes + tail);
  }
  std::vector<ScheduleRecord> stored() const {
    const std::string bytes = dir_.read(kDataFileName).value();
    std::vector<ScheduleRecord> records;
    for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
      records.push_back(decode_record(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at));
    }
    return records;
  }
  // KELPDAY.RUN as a run on `date` leaves it: the date and what it left in
  // KELPDAY.DAT (the records stored now).
  std::string ran_state(const std::string& date) const {
    return testing::ran_state(date, dir_.read(kDataFileName).value_or(""));
  }
  // Prepared alternatives 0..count-1 of a base name, each naming itself.
  void prepare_alternatives(const std::string& base, int count) const {
    for (int i = 0; i < count; ++i) {
      for (const char* ext : {".C", ".B"}) {
        const std::string name = base + ext + std::to_string(i);
        dir_.write("KDAT/" + name, name);
      }
    }
  }
  // Every file of the tree and its contents (the state file and the lock aside).
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) {
      if (!e.is_regular_file()) continue;
      const std::string rel = std::filesystem::relative(e.path(), dir_.path());
      files[rel] = dir_.read(rel).value();
    }
    return files;
  }
  // One run on the disk on a date, step by step.
  RunOutcome run_on(const CivilDate& date, RunObserver* observer = nullptr) {
    DiskFiles files;
    return on_schedule(date, [&](const RunPlan& plan, RecordStore& store) {
      return execute_plan(plan, files, store, observer);
    });
  }
  // One run on the disk on a date in a group commit, as --run does it.
  RunOutcome run_grouped_on(const CivilDate& date, GroupOptions group = {},
                            RunObserver* observer = nullptr) {
    GroupDiskFiles files(std::move(group));
    return on_schedule(date, [&](const RunPlan& plan, RecordStore& store) {
      return execute_plan_grouped(plan, files, store, observer);
    });
  }
  // Plans a run from KELPDAY.DAT and carries it out with `execute`.
  template <typename Execute>
  RunOutcome on_schedule(const CivilDate& date, Execute execute) {
    File data;
    EXPECT_TRUE(data.open(kDataFileName, "rb+"));
    const ScheduleRead read = read_schedule(data);
    EXPECT_TRUE(read.ok) << read.reason;
    DataFileRecords store(data);
    return execute(plan_run(settings_, read.records, date), store);
  }

  ScratchDir dir_;
  RunSettings settings_{"DISP\\", "KDAT\\"};
};

}  // namespace kelpday::testing
