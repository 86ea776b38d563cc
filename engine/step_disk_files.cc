#include "engine/step_disk_files.h"

#include <cerrno>

#include "engine/file_ops.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_operations.h"

namespace kelpday {
namespace {

std::string failure_reason() {
  const IoFailure& f = last_io_failure();
  return f.name.empty() ? std::string("unknown failure") : f.message();
}

// Why a name cannot be resolved; empty when it can.
std::string resolve_problem(const std::string& name) {
  const ResolvedPath r = resolve_dos_path(name);
  return r.ok ? std::string() : IoFailure{name, r.err, r.error}.message();
}

void fail(Step& step, std::string reason) {
  step.result = StepResult::failed;
  step.reason = std::move(reason);
}

void copy(Step& step) {
  CopyReport copied;
  const bool ok = try_copy_file(step.source, step.target, &copied);
  step.bytes = copied.bytes;
  if (ok) {
    step.result = StepResult::done;
  } else {
    fail(step, failure_reason());
  }
}

void move(Step& step) {
  if (std::string problem = resolve_problem(step.source); !problem.empty()) {
    return fail(step, std::move(problem));
  }
  switch (move_file(step.source, step.target)) {
    case MoveResult::moved:
      step.result = StepResult::done;
      break;
    case MoveResult::source_missing:
      step.result = StepResult::nothing_to_do;
      break;
    case MoveResult::failed:
      fail(step, failure_reason());
      break;
  }
}

void remove(Step& step) {
  if (std::string problem = resolve_problem(step.target); !problem.empty()) {
    return fail(step, std::move(problem));
  }
  if (delete_file(step.target) == 0) {
    step.result = StepResult::done;
  } else if (last_io_failure().err == ENOENT) {
    step.result = StepResult::nothing_to_do;
  } else {
    fail(step, failure_reason());
  }
}

}  // namespace

void DiskFiles::carry_out(Step& step) {
  clear_io_failure();
  switch (step.kind) {
    case StepKind::copy:
      return copy(step);
    case StepKind::move:
      return move(step);
    case StepKind::remove:
      return remove(step);
    case StepKind::write_record:
      return fail(step, "not a file step");
  }
}

}  // namespace kelpday
