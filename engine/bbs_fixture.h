// A scratch BBS for the engine's tests on the disk: display files in DISP,
// prepared files in KDAT, KELPDAY.DAT in the current directory, and runs of
// the planner and the executor on them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/record.h"
#include "engine/disk_files.h"
#include "engine/executor.h"
#include "engine/planner.h"
#include "engine/schedule_file.h"
#include "platform/scratch_dir.h"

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
  // One run on the disk on a date, as --run does it.
  RunOutcome run_on(const CivilDate& date, RunObserver* observer = nullptr,
                    ExecuteOptions options = {}) {
    File data;
    EXPECT_TRUE(data.open(kDataFileName, "rb+"));
    const ScheduleRead read = read_schedule(data);
    EXPECT_TRUE(read.ok) << read.reason;
    DiskFiles files;
    DataFileRecords store(data);
    return execute_plan(plan_run(settings_, read.records, date), files, store, observer, options);
  }

  ScratchDir dir_;
  RunSettings settings_{"DISP\\", "KDAT\\"};
};

}  // namespace kelpday::testing
