// The file steps of a run carried out on the disk one at a time (see
// executor.h): each display file replaced and flushed on its own. A run
// commits its files together (group_disk_files.h) and goes on with these
// after a commit that the disk refused; the days of a catch-up that cannot
// be made up at once use them too.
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

#include "engine/executor.h"
#include "engine/planner.h"

namespace kelpday {

class DiskFiles : public FileActions {
 public:
  void carry_out(Step& step) override;
};

// Removes what replacements of a killed run left behind: the temporary files
// in the display directory and in the system directory (the current one).
// A run calls it under the schedule lock, before its first step. Failures
// only leave the files; the last file failure is left as it was.
void remove_stale_temporaries(const RunSettings& settings);

}  // namespace kelpday
