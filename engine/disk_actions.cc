/*
 * Carries out the steps of a schedule run on the disk and reports each one. An action builds its
 * step, clears the shared last I/O failure, does the work, sets the result from what came back and
 * hands the step to report. The clear has to come before the work, or a reason could be left over
 * from an earlier step.
 */
#include "engine/disk_actions.h"

#include <cerrno>

#include "engine/file_ops.h"
#include "platform/file.h"

namespace kelpday {

std::string ScheduleActions::failure_reason() {
  const IoFailure& f = last_io_failure();
  return f.name.empty() ? std::string("unknown failure") : f.message();
}

bool DiskActions::copy(const std::string& source, const std::string& target) {
  Step step = make_step(StepKind::copy, source, target);
  clear_io_failure();
  CopyReport copied;
  const bool ok = try_copy_file(source, target, &copied);
  // Taken before success is looked at, so a failed copy also reports the count its CopyReport
  // holds.
  step.bytes = copied.bytes;
  step.result = ok ? StepResult::done : StepResult::failed;
  if (!ok) step.reason = failure_reason();
  report(step);
  return ok;
}

void DiskActions::move(const std::string& source, const std::string& target) {
  Step step = make_step(StepKind::move, source, target);
  clear_io_failure();
  switch (move_file(source, target)) {
    case MoveResult::moved:
      step.result = StepResult::done;
      break;
    case MoveResult::source_missing:
      step.result = StepResult::nothing_to_do;
      break;
    case MoveResult::failed:
      step.result = StepResult::failed;
      step.reason = failure_reason();
      break;
  }
  report(step);
}

void DiskActions::remove(const std::string& target) {
  Step step = make_step(StepKind::remove, {}, target);
  clear_io_failure();
  if (delete_file(target) == 0) {
    step.result = StepResult::done;
  } else if (last_io_failure().err == ENOENT) {
    // The return value only tells success from failure; the errno in the failure record shows that
    // the target was already gone.
    step.result = StepResult::nothing_to_do;
  } else {
    step.result = StepResult::failed;
    step.reason = failure_reason();
  }
  report(step);
}

bool DiskActions::write_record(std::uint64_t index) {
  Step step = record_step(index);
  clear_io_failure();
  const bool ok = record_write(index) == 0;
  step.result = ok ? StepResult::done : StepResult::failed;
  if (!ok) step.reason = failure_reason();
  report(step);
  return ok;
}

}  // namespace kelpday
