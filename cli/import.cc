#include "cli/import.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/exit_status.h"
#include "cli/history.h"
#include "cli/import_input.h"
#include "cli/mode_support.h"
#include "cli/record_json.h"
#include "cli/schedule_reader.h"
#include "common/change_journal.h"
#include "common/config.h"
#include "common/dos_record_limit.h"
#include "common/left_records.h"
#include "common/never_due.h"
#include "platform/file.h"
#include "platform/file_operations.h"
#include "platform/host_path.h"
#include "platform/replacement_file.h"
#include "platform/schedule_lock.h"
#include "platform/stale_replacements.h"
#include "platform/stop_signals.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// Bad lines told one by one; the rest are counted.
constexpr std::size_t kBadLinesShown = 20;

bool is_stdin(const std::string& file) { return file == "-"; }

std::string input_label(const std::string& file) {
  return is_stdin(file) ? "<stdin>" : printable(file);
}

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Why a line is not a record line before it is parsed; empty when none.
std::string line_problem(std::string_view line) {
  if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
    return "a NUL byte at column " + std::to_string(nul + 1);
  }
  if (line.starts_with(kByteOrderMark)) {
    return "a byte order mark (EF BB BF) is taken only at the start of the input";
  }
  return {};
}

// The records of the input in order, or the exit status after telling why
// there are none: every bad line (up to kBadLinesShown), or the read error.
struct Parsed {
  std::vector<RecordBytes> records;
  int status = 0;
};

Parsed parse_input(ImportInput& input, const std::string& label, const CivilDate& today,
                   std::ostream& err) {
  Parsed parsed;
  std::size_t bad = 0;
  auto tell = [&](const std::string& reason) {
    if (++bad <= kBadLinesShown)
      err << label << ":" << input.line_number() << ": " << reason << "\n";
  };
  std::string_view line;
  for (;;) {
    const ImportInput::Next next = input.next(line);
    if (next == ImportInput::Next::end) break;
    if (next == ImportInput::Next::failed) {
      err << "kelpday: cannot read " << label << ": " << std::strerror(input.error())
          << "; nothing was changed\n";
      parsed.status = kExitFileError;
      return parsed;
    }
    if (next == ImportInput::Next::too_long) {
      tell("longer than " + std::to_string(kMaxImportLine) +
           " bytes, not a record; the rest of the input is not read");
      break;
    }
    if (is_blank(line)) continue;
    if (const std::string problem = line_problem(line); !problem.empty()) {
      tell(problem);
      continue;
    }
    JsonRecord record = record_from_json_line(line, &today);
    if (!record.ok()) {
      tell(record.error);
    } else if (bad == 0) {
      // Kept as the DOS programs kept it, with a word: no run carries it out.
      if (const auto never = never_due_reason(decode_record(record.bytes.data()))) {
        err << label << ":" << input.line_number()
            << ": warning: the record never fires: " << *never << "\n";
      }
      parsed.records.push_back(record.bytes);
    }
  }
  if (bad > kBadLinesShown) {
    err << label << ": " << bad - kBadLinesShown << " more bad "
        << (bad - kBadLinesShown == 1 ? "line" : "lines") << " not shown\n";
  }
  if (bad > 0) parsed.status = kExitDataError;
  return parsed;
}

// Reads the input and checks every line, before anything is changed.
Parsed read_input(const ImportRequest& request, std::ostream& err) {
  const std::string label = input_label(request.file);
  if (is_stdin(request.file)) {
    ImportInput input([fd = request.stdin_fd](char* buf, std::size_t n, int& e) -> long {
      for (;;) {
        const ssize_t got = ::read(fd, buf, n);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR) {
          e = errno;
          return -1;
        }
      }
    });
    return parse_input(input, label, request.today, err);
  }
  File f;
  if (!f.open(request.file, "rb")) {
    err << "kelpday: cannot read " << printable(f.failure().message()) << "; nothing was changed\n";
    return Parsed{{}, kExitFileError};
  }
  ImportInput input([&f](char* buf, std::size_t n, int& e) -> long {
    const std::size_t got = f.read(buf, n);
    if (f.error() != 0) {
      e = f.error();
      return -1;
    }
    return static_cast<long>(got);
  });
  return parse_input(input, label, request.today, err);
}

// How far an import went on the disk, for its history.
enum class Commit {
  refused,  // nothing done: no line
  failed,   // the new schedule did not take the old one's place
  made,     // it did
  unsure,   // it did, but its directory could not be flushed: the journal
            // is left for the next writer, which tells it if it stood
};

std::vector<HistoryEntry> import_lines(const std::string& label, std::size_t records,
                                       const std::string& failure, bool stood = false) {
  return file_history_lines("import", label, kDataFileName, records, records, 0, failure, stood);
}

// Replaces KELPDAY.DAT with `records`, keeping the present one as the backup,
// the lines of the change journaled before its rename. A file error sets
// `failure` ("NAME: reason", printable).
int replace_schedule(const std::vector<RecordBytes>& records, const ImportRequest& request,
                     const std::string& label, ChangeJournal& journal, std::ostream& out,
                     std::ostream& err, std::string& failure, Commit& commit) {
  commit = Commit::failed;
  ScheduleReader schedule;
  const ScheduleReader::Status status = schedule.open();
  if (status == ScheduleReader::Status::failed) {
    failure = schedule.failure();
    err << "kelpday: cannot read the schedule: " << failure << "\n";
    return kExitFileError;
  }
  const std::uint64_t held =
      status == ScheduleReader::Status::open ? schedule.size() / kRecordSize : 0;
  if (records.empty() && held > 0 && !request.force) {
    err << "kelpday: " << label << " holds no records, and " << kDataFileName << " holds " << held
        << (held == 1 ? " record" : " records")
        << "; nothing was changed (--force imports an empty schedule)\n";
    commit = Commit::refused;
    return kExitDataError;
  }
  // What a killed import or conversion left here; a replacement under way
  // keeps its own.
  (void)remove_stale_replacements(".");
  ReplacementFile data;
  if (!data.begin(kDataFileName, ReplacementFile::Links::follow)) {
    failure = printable(data.failure().message());
    err << "kelpday: cannot write the schedule: " << failure << "; nothing was changed\n";
    return kExitFileError;
  }
  // The present schedule keeps a second name; the rename below leaves it
  // there as it was. An empty schedule is not worth a backup, and keeping
  // it would lose the one there is.
  const bool backed_up = status == ScheduleReader::Status::open && schedule.size() > 0;
  if (const IoResult<> backup =
          backed_up ? keep_backup(kDataFileName, kBackupFileName) : IoResult<>();
      !backup) {
    failure = printable(backup.failure().message());
    err << "kelpday: cannot keep the schedule in " << kBackupFileName << ": " << failure
        << "; nothing was changed\n";
    return kExitFileError;
  }

  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * kRecordSize);
  for (const RecordBytes& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  if (data.write(bytes.data(), bytes.size()) != bytes.size() || !data.flush()) {
    failure = printable(data.failure().message());
    err << "kelpday: cannot write the schedule: " << failure << "\n";
    return kExitFileError;
  }
  // A stop asked before the rename leaves the schedule as it was (the
  // temporary file goes with `data`).
  if (const int sig = stop_requested(); sig != 0) {
    failure = "stopped by " + signal_name(sig);
    return stop_status(sig);
  }
  // The change's lines stand by the new file's inode at its name.
  ChangeWitness witness{ChangeWitness::Kind::inode, 0, 0, data.dest_host_path()};
  if (data.identity(witness.dev, witness.ino)) {
    journal.before_commit(witnessed(import_lines(label, records.size(), {}), witness));
  }
  if (!data.install()) {
    failure = printable(data.failure().message());
    err << "kelpday: cannot write the schedule: " << failure << "\n";
    return kExitFileError;
  }
  commit = Commit::unsure;
  if (!sync_host_dir(host_parent_dir(witness.path))) {
    failure = printable(IoFailure{kDataFileName, errno, {}}.message());
    err << "kelpday: cannot write the schedule: " << failure << "\n";
    return kExitFileError;
  }
  commit = Commit::made;
  // Every record is this side's now: a catch-up makes up their missed days.
  const IoResult<> kept = keep_left_records(
      [&records](LeftRecords& left) {
        left.digests.clear();
        for (const RecordBytes& r : records) {
          left.digests.push_back(record_digest(decode_record(r.data())));
        }
      },
      iso_date(request.today));
  if (!kept) {
    err << "kelpday: warning: " << printable(kept.failure().message())
        << ": the next catch-up takes the records imported as changed by another program\n";
  }
  if (request.tell_count) {
    out << "Imported " << records.size() << (records.size() == 1 ? " record" : " records")
        << " into " << kDataFileName;
    if (backed_up) out << "; the previous schedule is in " << kBackupFileName;
    out << ".\n";
  }
  if (const std::string warning = dos_record_limit_warning(records.size()); !warning.empty()) {
    err << "kelpday: warning: " << warning << "\n";
  }
  return 0;
}

}  // namespace

int import_schedule(const ImportRequest& request, std::ostream& out, std::ostream& err) {
  const Parsed parsed = read_input(request, err);
  if (parsed.status != 0) return parsed.status;
  // From here on SIGTERM, SIGHUP and SIGINT stop the import before its
  // rename, or after it once the history has its line.
  const StopSignals stop_signals;
  ScheduleLock lock;
  if (const int status = lock_schedule(lock, request.wait_seconds, err); status != 0) return status;
  // The history of a writer cut short first, while its files are as it
  // left them.
  finish_left_journal(history_warning(err));
  const std::string label = input_label(request.file);
  std::string failure;
  ChangeJournal journal("import", "", history_warning(err));
  Commit commit = Commit::refused;
  const int status =
      replace_schedule(parsed.records, request, label, journal, out, err, failure, commit);
  // A refusal changed nothing: only an import made or failed on the disk
  // is a change.
  const std::size_t records = parsed.records.size();
  if (commit == Commit::failed || commit == Commit::made) {
    journal.finish(import_lines(label, records, status == 0 ? std::string() : failure));
  } else if (commit == Commit::unsure && !journal.journaled()) {
    journal.finish(import_lines(label, records, failure, true));
  }
  if (const int sig = stop_requested()) {
    err << "kelpday: stopped by " << signal_name(sig) << "\n";
    return stop_status(sig);
  }
  return status;
}

}  // namespace kelpday
