#include "tools/pack/pack.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "common/change_journal.h"
#include "common/error.h"
#include "common/history_writer.h"
#include "common/left_records.h"
#include "common/program_frame.h"
#include "platform/dos_path.h"
#include "platform/file.h"
#include "platform/file_operations.h"
#include "platform/stale_replacements.h"
#include "platform/stop_signals.h"

namespace kelpday {
namespace {

// The program's name in the log, as the DOS packer wrote it.
constexpr const char* kLogProgram = "KDYPACK";

// Records move in blocks of this many: a read and a write per block, not a
// seek and a read per record.
constexpr std::size_t kBlockRecords = 32768;

// "LINE: NAME: reason" on `err` for a failure ("NAME: reason"), or the
// line alone without one; the log's "KDYPACK: ..." is shown as "kdypack:
// ...", as every message of the programs begins.
void say(std::FILE* err, std::string line, const std::string& failure) {
  if (line.starts_with(kLogProgram))
    line.replace(0, std::string_view(kLogProgram).size(), "kdypack");
  if (failure.empty()) {
    std::fprintf(err, "%s\n", line.c_str());
  } else {
    std::fprintf(err, "%s: %s\n", line.c_str(), failure.c_str());
  }
  (void)std::fflush(err);
}

// Removes a KDYTEMP.220 left by an earlier run, as a name: a symbolic link
// planted there goes, the file it points to stays. It is the packer's own
// file, so it goes also when it took a read-only data file's mode. Fails
// when one is there and cannot be removed.
IoResult<> remove_stale_temp(const std::string& temp_name) {
  const ResolvedPath r = resolve_dos_path(temp_name);
  if (!r.ok) return IoFailure{temp_name, r.err, r.error};
  if (r.exists && ::unlink(r.host.c_str()) != 0) return IoFailure{temp_name, errno, {}};
  return {};
}

// What the history says of a failure: "NAME: reason", or "file error".
std::string failure_text(const std::string& failure) {
  return failure.empty() ? "file error" : failure;
}

// The file the packed records replace: KELPDAY.DAT, or the file it names
// when it is a symbolic link (a schedule shared through a link stays
// shared). Fails when the link cannot be followed.
IoResult<std::string> packed_file() {
  const ResolvedPath r = resolve_dos_path(kDataFileName);
  struct stat st {};
  if (!r.ok || ::lstat(r.host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    return std::string(kDataFileName);
  }
  std::optional<std::string> target = follow_links(r.host);
  if (!target) return IoFailure{kDataFileName, errno, {}};
  return std::move(*target);
}

}  // namespace

int run_pack(std::FILE* out, std::FILE* err) {
  File temp;
  bool temp_made = false;  // KDYTEMP.220 is ours and not yet renamed
  const HistoryWarning warn = [err](const std::string& m) {
    std::fprintf(err, "kdypack: warning: %s\n", m.c_str());
  };
  ChangeJournal journal("kdypack", "", warn);
  bool packing = false;  // the data file is open: a failure goes in the history
  std::uint64_t read_count = 0;
  std::uint64_t kept_count = 0;
  bool stood = false;  // the packed file has taken the data file's name
  const auto lines = [&](const std::string& failure) {
    return file_history_lines("pack", kPackTempFileName, kDataFileName, read_count,
                              read_count - kept_count, 0, failure, stood);
  };
  const auto tell = [&](const std::string& failure) { journal.finish(lines(failure)); };
  error_init(
      kLogProgram, kLogFileName,
      [&temp, &temp_made, &packing, &tell] {
        if (packing) tell(failure_text(error_state().exit_reason));
        data_file.close();
        temp.close();
        // A failed pack leaves the data file as it was and nothing
        // else: a partial copy only takes room on a full disk.
        if (temp_made) ::unlink(temp.host_path().c_str());
      },
      [err](const std::string& line) { say(err, line, error_state().exit_reason); }, 1, 1,
      kKdypackMessages);
  error_state().log_failure_hook = tell_log_failure_once(err, "KDYPACK");
  // Memory that runs out (an exception) removes KDYTEMP.220 as error_exit does.
  const ErrorHooksScope hooks_scope;
  if (out != nullptr) {
    (void)std::fputs(kPackBanner, out);
    (void)std::fflush(out);
  }

  if (!data_file.open(kDataFileName, "rb", File::Links::own_read)) {
    // Run where there is no schedule: said, and nothing is left behind,
    // not even a log.
    if (data_file.error() == ENOENT) {
      say(err, "kdypack", data_file.failure().message());
      return 1;
    }
    error_exit(1, data_file.failure());
  }
  // The history of a writer cut short first, while its files are as it
  // left them (main holds the schedule lock wherever there is a data file).
  finish_left_journal(warn);
  // What a killed writer left here (the journal's temporary file among
  // them); a replacement under way keeps its own.
  (void)remove_stale_replacements(".");
  packing = true;
  // Beside the file it replaces (through a link, in the link's target's
  // directory), created afresh, never through a link, with the data file's
  // owner, group and mode, which it is about to take over with its name.
  const IoResult<std::string> target = packed_file();
  if (!target) error_exit(1, target.failure());
  const std::string temp_name = *target == kDataFileName
                                    ? std::string(kPackTempFileName)
                                    : host_parent_dir(*target) + "/" + kPackTempFileName;
  if (IoResult<> removed = remove_stale_temp(temp_name); !removed) {
    error_exit(1, removed.failure());
  }
  if (!temp.open(temp_name, "wbx")) error_exit(1, temp.failure());
  temp_made = true;
  if (!temp.take_owner_and_mode_of(data_file)) error_exit(1, temp.failure());

  std::vector<std::uint8_t> in(kBlockRecords * kRecordSize);
  std::vector<std::uint8_t> kept;
  std::vector<bool> keeps;  // of each record read, for KELPDAY.RUN's digests
  kept.reserve(in.size());
  for (;;) {
    const std::size_t got = data_file.read(in.data(), in.size());
    // A read error in the middle of the file is not its end.
    if (data_file.error() != 0) error_exit(1, data_file.failure());
    // An incomplete last record is dropped.
    const std::size_t whole = got / kRecordSize * kRecordSize;
    for (std::size_t at = 0; at < whole; at += kRecordSize) {
      ++read_count;
      keeps.push_back(pack_keeps(decode_record(in.data() + at)));
      if (keeps.back()) {
        ++kept_count;
        kept.insert(kept.end(), in.begin() + static_cast<std::ptrdiff_t>(at),
                    in.begin() + static_cast<std::ptrdiff_t>(at + kRecordSize));
      }
    }
    if (temp.write(kept.data(), kept.size()) != kept.size()) error_exit(1, temp.failure());
    kept.clear();
    if (got < in.size()) break;  // the end of the file
  }

  if (!temp.sync()) error_exit(1, temp.failure());
  // The pack's lines stand by the packed file's inode at the data file's
  // name (through a link, at the file it names).
  const ResolvedPath data_path = resolve_dos_path(kDataFileName);
  const ChangeWitness witness{ChangeWitness::Kind::inode,
                              static_cast<std::uint64_t>(temp.opened_status().st_dev),
                              static_cast<std::uint64_t>(temp.opened_status().st_ino),
                              *target == kDataFileName ? data_path.host : *target};
  const bool temp_closed = temp.close();
  data_file.close();
  if (!temp_closed) error_exit(1, temp.failure());

  // A stop asked before the rename leaves the data file as it was.
  if (const int sig = stop_requested()) {
    const std::string stopped = "stopped by " + signal_name(sig);
    tell(stopped);
    ::unlink(temp.host_path().c_str());
    temp_made = false;
    packing = false;
    std::fprintf(err, "kdypack: %s\n", stopped.c_str());
    return stop_status(sig);
  }
  if (data_path.ok) journal.before_commit(witnessed(lines({}), witness));
  // The rename replaces the data file in one step; no separate delete.
  if (IoResult<> renamed = replace_file(temp_name, *target); !renamed) {
    const std::string failure = renamed.failure().message();
    say(err, "kdypack", failure);
    tell(failure);
    return kPackRenameFailed;
  }
  temp_made = false;
  if (IoResult<> flushed = sync_parent_dir(*target); !flushed) {
    // The packed file took the name, but may not keep it: the journal is
    // left for the next writer, which tells the pack if it stood.
    packing = !journal.journaled();
    stood = true;
    error_exit(1, flushed.failure());
  }
  packing = false;
  tell({});
  // The digests of what this side left follow their records to their new
  // places; one another program changed stays counted as changed.
  const IoResult<> kept_left = keep_left_records([&keeps](LeftRecords& left) {
    std::vector<std::uint32_t> packed;
    for (std::size_t i = 0; i < keeps.size() && i < left.digests.size(); ++i) {
      if (keeps[i]) packed.push_back(left.digests[i]);
    }
    left.digests = std::move(packed);
  });
  if (!kept_left) warn(kept_left.failure().message());
  if (out != nullptr) {
    const std::uint64_t removed = read_count - kept_count;
    std::fprintf(out, "Removed %llu deleted record%s; %llu kept.\n",
                 static_cast<unsigned long long>(removed), removed == 1 ? "" : "s",
                 static_cast<unsigned long long>(kept_count));
    (void)std::fflush(out);
  }
  if (const int sig = stop_requested()) {
    std::fprintf(err, "kdypack: stopped by %s\n", signal_name(sig).c_str());
    return stop_status(sig);
  }
  return 0;
}

}  // namespace kelpday
