#include "tests/reference/step_disk_files.h"

#include <cerrno>

#include "commit/file_ops.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_operations.h"

namespace kelpday {
namespace {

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
  const IoResult<> ok = try_copy_file(step.source, step.target, &copied);
  step.bytes = copied.bytes;
  if (ok) {
    step.result = StepResult::done;
  } else {
    fail(step, ok.failure().message());
  }
}

void move(Step& step) {
  if (std::string problem = resolve_problem(step.source); !problem.empty()) {
    return fail(step, std::move(problem));
  }
  const IoResult<MoveResult> moved = move_file(step.source, step.target);
  if (!moved) return fail(step, moved.failure().message());
  switch (*moved) {
    case MoveResult::moved:
      step.result = StepResult::done;
      break;
    case MoveResult::source_missing:
      step.result = StepResult::nothing_to_do;
      break;
  }
}

void remove(Step& step) {
  if (std::string problem = resolve_problem(step.target); !problem.empty()) {
    return fail(step, std::move(problem));
  }
  const IoResult<> removed = delete_file(step.target);
  if (removed) {
    step.result = StepResult::done;
  } else if (removed.failure().err == ENOENT) {
    step.result = StepResult::nothing_to_do;
  } else {
    fail(step, removed.failure().message());
  }
}

}  // namespace

void DiskFiles::carry_out(Step& step) {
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
