// The file steps of a run staged on the disk and committed together (see
// group_executor.h).
//
// Staging reads each directory of the run once (directory_listing.h) and
// keeps a model of its files that follows every step staged: which names
// are there, what each one is (kind, mode, owner) and which file holds its
// bytes while nothing has been renamed yet. Each step gets the result it has
// on the disk step by step (disk_files.h), with the same reasons:
//   copy    the source is read (from the file that holds its bytes now) into
//           a temporary file beside the display file, with the owner and mode
//           of the file it replaces;
//   move    checked against the model and noted; across file systems a copy
//           as above and, once it is in place, the removal of the prepared
//           file;
//   remove  checked against the model and noted.
// commit() then
//   1. flushes the temporary files, one after the other;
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
// stages the step again.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/directory_listing.h"
#include "engine/disk_files.h"
#include "engine/group_executor.h"
#include "platform/file.h"
#include "platform/replacement_file.h"

namespace kelpday {

// The calls a commit makes, for CommitFault.
enum class CommitCall { flush, install, rename, remove, flush_directory };

// Asked before each call of a commit, with the DOS name of the file (or
// directory, as configured) it is for; a nonzero errno makes the call fail
// with it, without being made. The seam that tests fail a commit through.
using CommitFault = std::function<int(CommitCall call, const std::string& dos_name)>;

struct GroupOptions {
  // Temporary files open at once; 0: as many as the limit of open files
  // allows (raised to its hard limit while the files are in use).
  std::size_t max_open = 0;
  CommitFault fault;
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
  FileActions& one_by_one() override { return one_by_one_; }

 private:
  // A DOS name looked up in the listings.
  struct Name {
    IoFailure unusable;    // a name: it cannot be used, and why
    DirectoryListing* dir = nullptr;
    std::string entry;     // the entry in the directory, or the leaf as formed
    std::string host;
    bool present = false;
  };
  // A name that is there, as the model has it now.
  struct Node {
    bool stat_ok = false;   // false: what is there cannot be looked at (a dangling link)
    struct stat st {};      // its kind, mode and owner; st_ino 0 for a file the run made
    std::string content;    // the file that holds its bytes while the run stages
  };
  struct Action {
    enum class Kind { install, rename, remove, remove_quietly } kind = Kind::install;
    std::size_t step = 0;    // the staged step it carries out
    std::string name;        // the DOS name a failure is told under
    std::string other_name;  // rename: the target's DOS name
    std::string from, to;    // host paths: rename from and to; remove: to
    std::unique_ptr<ReplacementFile> temp;  // install
    DirectoryListing* dirs[2] = {nullptr, nullptr};  // what it changes: to's, from's
  };

  Name resolve(const std::string& dos_name);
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
  DiskFiles one_by_one_;
  DirectoryListings listings_;
  std::unordered_map<std::string, Node> nodes_;  // by host path
  std::vector<Action> actions_;
  std::size_t staged_ = 0;      // steps staged since the last commit
  std::size_t open_temps_ = 0;
  bool wants_commit_ = false;
  std::string room_failure_;
};

}  // namespace kelpday
