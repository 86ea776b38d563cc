// The file steps of a run carried out on the disk one at a time, for the
// step-by-step executor (step_executor.h): each display file replaced and
// flushed on its own, through the file services themselves. The tests hold
// the group commit's model (group_disk_files.h) against it.
//
//   copy    try_copy_file: the display file is replaced through a temporary
//           file, or stays as it was;
//   move    move_file: only when the prepared file is there (else nothing to
//           do); across file systems a copy and a removal;
//   remove  delete_file: a display file that is already gone is nothing to
//           do; any other failure (read-only, EIO, EROFS) fails.
// A name that cannot be resolved (unmapped drive, ambiguous name) fails the
// step. Reasons are "NAME: reason" with the OS's reason.
#pragma once

#include "steps/executor.h"

namespace kelpday {

class DiskFiles : public FileActions {
 public:
  void carry_out(Step& step) override;
};

}  // namespace kelpday
