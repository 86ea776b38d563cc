// The file steps of a run staged on the disk and committed together (see
// group_executor.h).
//
// Staging reads each directory of the run once (directory_listing.h) and
// keeps a model of its files that follows every step staged: which names
// are there, what each one is (kind, mode, owner) and which file holds its
// bytes while nothing has been renamed yet. Whether a step fails, and why,
// or has nothing to do, the step rules (step_rules.h) decide over the
// model; a step they let go on is
//   copy    the source read (from the file that holds its bytes now) into a
//           temporary file beside the display file, with the owner and mode
//           of the file it replaces;
//   move    noted; across file systems (or between directories where the
//           disk once refused the rename) a copy as above and, once it is
//           in place, the removal of the prepared file;
//   remove  noted.
// commit() then
//   1. makes the temporary files durable: one syncfs for each file system
//      they are on where that is sound (file_system_sync.h), else an fsync
//      of each; when a syncfs fails, the files on that file system are
//      flushed one by one (nothing is renamed yet) and the first that fails
//      is the commit's failure: what was staged before it is committed, the
//      rest is staged again, a step at a time (group_executor.h);
//   2. in the order staged, renames each temporary file over its display
//      file, makes each move and each removal;
//   3. flushes each directory that changed, once.
// So a display file is at every moment its old version or its new one,
// whole; a run killed before its renames leaves temporary files, which the
// next run removes (remove_stale_temporaries).
//
// A temporary file stays open, and locked, from its creation to its rename,
// so a clean-up of stale temporary files (also one of another schedule in
// the same directory) passes it over. When the limit of open files allows
// no more, or the disk is full, the executor commits what is staged and
// stages the step again; an open refused for want of descriptors (a hard
// limit of a few files) lowers the number of files staged at once, down to
// one.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commit/directory_listing.h"
#include "commit/group_executor.h"
#include "platform/file.h"
#include "platform/replacement_file.h"
#include "steps/plan.h"
#include "steps/step_rules.h"

namespace kelpday {

// The calls a commit makes, for CommitFault.
// flush_file_system is asked with the DOS name of the directory whose
// descriptor the syncfs is made on; flush, for a temporary file's own fsync;
// write, when a copy is staged, before its bytes go into its temporary file.
enum class CommitCall { flush, install, rename, remove, flush_directory, flush_file_system, write };

// Asked before each call of a commit (and before a staged copy's writes),
// with the DOS name of the file (or directory, as configured) it is for; a
// nonzero errno makes the call fail with it, without being made. The seam
// that tests fail a commit through.
using CommitFault = std::function<int(CommitCall call, const std::string& dos_name)>;

struct GroupOptions {
  // Temporary files open at once; 0: as many as the limit of open files
  // allows (raised to its hard limit while the files are in use).
  std::size_t max_open = 0;
  CommitFault fault = nullptr;
  // The directories the run holds (held_directory.h): its files are named
  // relative to them. Others are opened on first use and held as long as
  // the GroupDiskFiles is.
  std::shared_ptr<const HeldDirectories> directories = nullptr;
};

class GroupDiskFiles : public StagedFileActions {
 public:
  explicit GroupDiskFiles(GroupOptions options = {});
  ~GroupDiskFiles() override;  // temporary files not committed are removed
  GroupDiskFiles(const GroupDiskFiles&) = delete;
  GroupDiskFiles& operator=(const GroupDiskFiles&) = delete;

  void carry_out(Step& step) override;
  bool wants_commit() const override { return wants_commit_; }
  const std::string& room_failure() const override { return room_failure_; }
  Commit commit() override;
  // A copy's temporary file (its inode, at the display file), a rename's
  // moved file (the same), a removal (the name gone).
  ChangeWitness witness(std::size_t n) const override;
  void abandon() override;

 private:
  // A DOS name looked up in the listings.
  struct Name {
    IoFailure unusable;  // a name: it cannot be used, and why
    DirectoryListing* dir = nullptr;
    std::string entry;  // the entry in the directory, or the leaf as formed
    std::string host;
    bool present = false;
    bool listed_regular = false;  // the directory listed it as a regular file
  };
  // A name that is there, as the model has it now.
  struct Node {
    bool stat_ok = false;  // false: what is there cannot be looked at (a dangling link)
    struct stat st {};     // its kind, mode and owner; st_ino 0 for a file the run made
    AtName content;        // the file that holds its bytes while the run stages
  };
  struct Action {
    enum class Kind { install, rename, remove, remove_quietly } kind = Kind::install;
    std::size_t step = 0;                   // the staged step it carries out
    std::string name;                       // the DOS name a failure is told under
    std::string other_name;                 // rename: the target's DOS name
    std::string from, to;                   // host paths: rename from and to; remove: to
    AtName from_at, to_at;                  // the same, as the *at calls name them
    std::unique_ptr<ReplacementFile> temp;  // install
    std::uint64_t dev = 0, ino = 0;         // rename: the file moved (ino 0: not known);
                                            // install: the file it replaces
    // install: what tells that it stood (witness()): replaced (dev, ino),
    // present, or unknown, when the file it replaces is one the run made
    // and only the temporary's own inode tells.
    ChangeWitness::Kind witness = ChangeWitness::Kind::unknown;
    std::size_t sync = 0;                            // install: its directory in syncs_
    DirectoryListing* dirs[2] = {nullptr, nullptr};  // what it changes: to's, from's
  };

  // A directory that temporary files of this commit are in, open from
  // before the first of them was made until the commit (a syncfs reports
  // the write-back errors since its descriptor was opened).
  struct DirSync {
    DirectoryListing* dir = nullptr;
    int fd = -1;  // -1: it could not be opened; its files get an fsync each
    dev_t dev = 0;
    bool sound = false;      // syncfs_is_sound
    bool synced = false;     // its file system's syncfs succeeded in this commit
    int sync_error = 0;      // the first directory of its file system: why its syncfs failed
    std::string first_file;  // the DOS name of its first temporary file
    // What the kernel gives the temporary files made in it (owner, group,
    // mode), learnt from the first one of this commit.
    ReplacementFile::MadeHere made;
  };

  Name resolve(const std::string& dos_name);
  // A name as the step rules see it, with what the model holds there.
  static NameView view(const Name& name, const Node* node);
  // Carries out a ruling that ends the step (a failure, nothing to do):
  // true then. from: the source's node, for the reason of one that is not
  // a regular file.
  static bool refused(Step& step, const Ruling& ruling, const Name& source, const Name& target,
                      const Node* from);
  // The DirSync of a directory, opened on first use; nullopt when no
  // descriptor is left for it.
  std::optional<std::size_t> sync_of(DirectoryListing* dir);
  void close_syncs();
  // Each file system of syncs_ flushed once where that is sound.
  void sync_file_systems();
  // An open failed for want of descriptors: fewer at a time from now on.
  bool out_of_descriptors(int err);
  // The same with nothing staged: the directories' descriptors are closed
  // for good, so that a source and a temporary file fit; whether any was.
  bool give_back_descriptors(int err);
  Node& node(const Name& name);
  // Notes an action of the step being staged that changes `changed`.
  Action& note(Action::Kind kind, const std::string& name, const Name& changed);
  // The model: a name now holds `node`; a name is no longer there.
  void put(const Name& name, Node node);
  void forget(const Name& name);
  bool out_of_room();
  void stage_copy(Step& step, const Name& source, const Name& target);
  void copy(Step& step);
  void move(Step& step);
  void remove(Step& step);
  int perform(Action& action);

  GroupOptions options_;
  std::size_t max_open_ = 0;
  bool restore_limit_ = false;
  unsigned long long saved_limit_ = 0;
  unsigned int new_file_mode_ = 0;
  DirectoryListings listings_;
  std::unordered_map<std::string, Node> nodes_;  // by host path
  std::vector<Action> actions_;
  std::vector<DirSync> syncs_;
  // Directories (host paths, from and into) between which the disk refused
  // a rename across file systems: a move between them is a copy.
  std::vector<std::pair<std::string, std::string>> refused_renames_;
  bool no_directory_descriptors_ = false;
  std::size_t staged_ = 0;  // steps staged since the last commit
  std::size_t open_temps_ = 0;
  bool wants_commit_ = false;
  std::string room_failure_;
};

// Removes what replacements of a killed run left behind: the temporary files
// in the display directory and in the system directory (the current one).
// A run calls it under the schedule lock, before its first step. Failures
// only leave the files; the last file failure is left as it was.
void remove_stale_temporaries(const RunSettings& settings);

}  // namespace kelpday
