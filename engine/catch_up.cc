#include "engine/catch_up.h"

#include <cerrno>

#include "engine/calendar.h"
#include "engine/day_runs.h"
#include "engine/disk_files.h"
#include "engine/file_ops.h"
#include "engine/schedule_file.h"
#include "platform/file_operations.h"

namespace kelpday {
namespace {

std::string failure_reason(const std::string& fallback) {
  const IoFailure& f = last_io_failure();
  return f.name.empty() ? IoFailure{fallback, EIO, {}}.message() : f.message();
}

// The missed days, one by one on the disk.
CatchUpResult days_on_disk(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                           File& data, const CatchUpSpan& span) {
  CatchUpResult result;
  DiskFiles files;
  MirroredRecords store(data, records);
  for (long i = 0; i < span.days; ++i) {
    CaughtUpDay& day = result.days.emplace_back();
    day.plan = plan_run(settings, records, add_days(span.first, i));
    day.outcome = execute_plan(day.plan, files, store);
    if (day.outcome.stopped) {
      result.stopped = true;
      result.reason = day.outcome.records.back().reason;
      break;
    }
  }
  return result;
}

}  // namespace

CatchUpSpan catch_up_span(const std::optional<CivilDate>& last_run, const CivilDate& today) {
  CatchUpSpan span;
  span.first = today;
  if (!last_run) return span;
  const long gap = day_number(today) - day_number(*last_run);
  if (gap < 0) {
    span.clock_set_back = true;
    return span;
  }
  const long missed = gap > 1 ? gap - 1 : 0;
  span.days = missed < kMaxCatchUpDays ? missed : kMaxCatchUpDays;
  span.left_out = missed - span.days;
  span.first = add_days(today, -span.days);
  return span;
}

bool MirroredRecords::write(std::uint64_t index, const ScheduleRecord& record,
                            std::string& reason) {
  DataFileRecords disk(file_);
  if (!disk.write(index, record, reason)) return false;
  if (index < memory_.size()) memory_[index] = record;
  return true;
}

bool apply_changes(const std::vector<SimulatedFiles::Change>& changes, bool& conflict,
                   std::string& reason) {
  conflict = false;
  for (const SimulatedFiles::Change& c : changes) {
    // Overwriting a file whose first content another file still needs.
    if (c.is_source && c.content) {
      conflict = true;
      reason = c.target + ": both read and replaced by the missed days";
      return false;
    }
  }
  for (const SimulatedFiles::Change& c : changes) {
    if (!c.content) continue;
    clear_io_failure();
    if (!try_copy_file(*c.content, c.target)) {
      reason = failure_reason(c.target);
      return false;
    }
  }
  for (const SimulatedFiles::Change& c : changes) {
    if (c.content || !c.existed) continue;
    clear_io_failure();
    if (delete_file(c.target) != 0 && last_io_failure().err != ENOENT) {
      reason = failure_reason(c.target);
      return false;
    }
  }
  return true;
}

CatchUpResult catch_up_on_disk(const RunSettings& settings, std::vector<ScheduleRecord>& records,
                               File& data, const CatchUpSpan& span) {
  if (span.days == 0) return {};
  CatchUpResult result;
  result.on_model = true;
  std::vector<ScheduleRecord> modelled = records;
  DiskProbe probe;
  SimulatedFiles files(probe);
  run_days(settings, modelled, span.first, span.days, files,
           [&result](const RunPlan& plan, const RunOutcome& outcome) {
             result.days.push_back({plan, outcome});
           });
  bool conflict = false;
  std::string reason;
  if (!apply_changes(files.changes(), conflict, reason)) return days_on_disk(settings, records, data, span);

  DataFileRecords store(data);
  for (std::uint64_t i = 0; i < records.size(); ++i) {
    if (encode_record(records[i]) == encode_record(modelled[i])) continue;
    if (!store.write(i, modelled[i], reason)) {
      result.stopped = true;
      result.reason = reason;
      return result;
    }
    records[i] = modelled[i];
  }
  if (!data.sync()) {
    result.stopped = true;
    result.reason = IoFailure{kDataFileName, data.error(), {}}.message();
  }
  // The model's steps are now carried out.
  for (CaughtUpDay& day : result.days) {
    for (RecordOutcome& record : day.outcome.records) {
      for (Step& step : record.steps) {
        if (step.result == StepResult::planned) step.result = StepResult::done;
      }
    }
  }
  return result;
}

}  // namespace kelpday
