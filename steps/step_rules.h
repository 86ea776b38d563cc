// What a copy, move or remove does to the files of a directory, and the
// reason each failure gives: one set of rules for the group commit's model
// (group_disk_files.h) and for the simulated files (simulated_files.h).
// Each describes the names of a step from its own state of the files (a
// NameView; what it does not know stays at the default) and carries out
// what the rules decide: which check fails first, with which errno, told
// under which of the step's names, and when there is nothing to do.
//
//   copy    the source: not usable, not there (the error an open meets), a
//           directory (EISDIR); the target: not usable, a directory
//           (EISDIR), read-only (EACCES), a directory where no file can be
//           made (its error);
//   move    nothing to do without a file to move; the target not usable, a
//           source that is not a regular file (EINVAL), a read-only target
//           (EACCES); onto the same file it is made and changes nothing; a
//           missing target directory, a directory as the target (EISDIR)
//           and a directory that takes no rename are told under the source;
//           across file systems it is a copy;
//   remove  not usable, not there (nothing to do when that is ENOENT), a
//           read-only file (EACCES), a directory (EISDIR), a directory that
//           takes no removal.
#pragma once

#include <cerrno>

namespace kelpday {

// A name of a step as a model holds it now.
struct NameView {
  bool usable = true;          // the name resolves (else its failure is the model's reason)
  bool present = false;        // an entry is there under the name
  bool looked_at = true;       // present: what is there could be looked at (no dangling link)
  bool is_directory = false;   // present and looked at
  bool is_regular = true;      // present and looked at: not a FIFO, device or socket
  bool read_only = false;      // present and looked at: the DOS read-only attribute
  int missing_error = ENOENT;  // what opening the name meets when it is not there
  int dir_missing = 0;         // why its directory is not there; 0: it is
  int create_error = 0;        // what making, removing or renaming a file in its directory meets
};

struct Ruling {
  enum class Is {
    made,  // the step is carried out
    nothing_to_do,
    failed,
    copied,  // a move across file systems: carried out as a copy
  } is = Is::made;
  bool on_target = false;    // failed: told under the step's target, else its source
  int err = 0;               // failed: the errno; 0: the name is not usable
  bool not_regular = false;  // failed (EINVAL): the source is not a regular file
};

// A copy's checks of its source, made before it is opened, and of its
// target, made before the new file is begun; copy_rule makes both.
Ruling copy_source_rule(const NameView& source);
Ruling copy_target_rule(const NameView& target);
Ruling copy_rule(const NameView& source, const NameView& target);

// Whether a move has a file to move, before its target is looked at;
// move_rule makes it first.
Ruling move_source_rule(const NameView& source);
// same_file: the source and the target are one file. renames: a rename
// from the source's directory into the target's can be made.
Ruling move_rule(const NameView& source, const NameView& target, bool same_file, bool renames);

Ruling remove_rule(const NameView& target);

}  // namespace kelpday
