/*
 * Tells what each step of a run would do without changing the disk. Each method makes a Step,
 * tests the files as they stand now, and hands the step to report with its result. Copy and move
 * share one check of the display file; copy also returns whether the step could go ahead.
 */
#include "engine/plan_actions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/file.h"

namespace kelpday {
namespace {

std::string reason_of(const std::string& name, int err) { return IoFailure{name, err, {}}.message(); }

// Why a display file could not be replaced; empty when nothing speaks against it.
std::string replacement_problem(const std::string& target) {
  const ResolvedPath r = resolve_dos_path(target);
  if (!r.ok) return IoFailure{target, r.err, r.error}.message();
  struct stat st;
  const std::string dir = host_parent_dir(r.host);
  if (::stat(dir.c_str(), &st) != 0) return reason_of(target, errno);
  if (!S_ISDIR(st.st_mode)) return reason_of(target, ENOTDIR);
  // Putting a name into a directory or replacing one there needs both write and search permission
  // on that directory.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return reason_of(target, errno);
  if (r.exists && ::stat(r.host.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return reason_of(target, EISDIR);
    if (has_read_only_attribute(r.host)) return reason_of(target, EACCES);
  }
  return {};
}

}  // namespace

bool PlanActions::copy(const std::string& source, const std::string& target) {
  Step step = make_step(StepKind::copy, source, target);
  // Cleared so that the reason taken after a failed open belongs to this open and not to an
  // earlier call.
  clear_io_failure();
  File in;
  if (!in.open(source, "rb")) {
    step.reason = failure_reason();
  } else {
    // A size that cannot be read is reported as 0 and does not fail the step.
    step.bytes = in.size().value_or(0);
    step.reason = replacement_problem(target);
  }
  step.result = step.reason.empty() ? StepResult::planned : StepResult::failed;
  report(step);
  return step.result == StepResult::planned;
}

void PlanActions::move(const std::string& source, const std::string& target) {
  Step step = make_step(StepKind::move, source, target);
  // With no source the target is not checked, so a bad display directory goes unreported for this
  // step.
  if (!file_exists(source)) {
    step.result = StepResult::nothing_to_do;
  } else {
    // A display file that could not be replaced stays, as in a real run.
    step.reason = replacement_problem(target);
    step.result = step.reason.empty() ? StepResult::planned : StepResult::failed;
  }
  report(step);
}

void PlanActions::remove(const std::string& target) {
  Step step = make_step(StepKind::remove, {}, target);
  if (!file_exists(target)) {
    step.result = StepResult::nothing_to_do;
  } else if (has_read_only_attribute(resolve_dos_path(target).host)) {
    step.result = StepResult::failed;
    step.reason = reason_of(target, EACCES);
  } else {
    step.result = StepResult::planned;
  }
  report(step);
}

bool PlanActions::write_record(std::uint64_t index) {
  report(record_step(index));
  return true;
}

}  // namespace kelpday
