#include "cli/import.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "cli/record_json.h"
#include "common/never_due.h"
#include "cli/schedule_reader.h"
#include "platform/file.h"
#include "platform/schedule_lock.h"

namespace kelpday {
namespace {

bool is_stdin(const std::string& file) { return file == "-"; }

std::string input_label(const std::string& file) {
  return is_stdin(file) ? "<stdin>" : printable(file);
}

// The whole input, or nullopt after telling why it cannot be read.
std::optional<std::string> read_input(const std::string& file, std::istream& in,
                                      std::ostream& err) {
  std::string text;
  if (is_stdin(file)) {
    errno = 0;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      err << "kelpday: cannot read standard input"
          << (errno != 0 ? std::string(": ") + std::strerror(errno) : "") << "\n";
      return std::nullopt;
    }
    return text;
  }
  clear_io_failure();
  File f;
  if (f.open(file, "rb")) {
    char buf[65536];
    for (std::size_t got; (got = f.read(buf, sizeof buf)) > 0;) text.append(buf, got);
    if (f.error() == 0) return text;
  }
  err << "kelpday: cannot read " << failure_or(file) << "\n";
  return std::nullopt;
}

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The records of the input in order; tells every bad line on `err`.
std::optional<std::vector<RecordBytes>> parse_input(const std::string& text,
                                                    const std::string& label,
                                                    std::ostream& err) {
  std::vector<RecordBytes> records;
  bool bad = false;
  std::size_t line_number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    ++line_number;
    if (is_blank(line)) continue;
    JsonRecord record = record_from_json_line(line);
    if (!record.ok()) {
      err << label << ":" << line_number << ": " << record.error << "\n";
      bad = true;
    } else {
      // Kept as the DOS programs kept it, with a word: no run carries it out.
      if (const auto never = never_due_reason(decode_record(record.bytes.data()))) {
        err << label << ":" << line_number << ": warning: the record never fires: " << *never
            << "\n";
      }
      records.push_back(record.bytes);
    }
  }
  if (bad) return std::nullopt;
  return records;
}

// Replaces KELPDAY.DAT with `records`, keeping the present one as the backup.
int replace_schedule(const std::vector<RecordBytes>& records, std::ostream& out,
                     std::ostream& err) {
  ScheduleReader schedule;
  const ScheduleReader::Status status = schedule.open();
  if (status == ScheduleReader::Status::failed) {
    err << "kelpday: cannot read the schedule: " << schedule.failure() << "\n";
    return kExitFileError;
  }
  // What a killed import or conversion left here; a replacement under way
  // keeps its own.
  remove_stale_replacements(".");
  clear_io_failure();
  ReplacementFile data;
  if (!data.begin(kDataFileName)) {
    err << "kelpday: cannot write the schedule: " << failure_or(kDataFileName)
        << "; nothing was changed\n";
    return kExitFileError;
  }
  const bool backed_up = status == ScheduleReader::Status::open;
  // The present schedule keeps a second name; the rename below leaves it
  // there as it was.
  if (backed_up && keep_backup(kDataFileName, kBackupFileName) != 0) {
    err << "kelpday: cannot keep the schedule in " << kBackupFileName << ": "
        << failure_or(kBackupFileName) << "; nothing was changed\n";
    return kExitFileError;
  }

  clear_io_failure();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * kRecordSize);
  for (const RecordBytes& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  if (data.write(bytes.data(), bytes.size()) != bytes.size() || !data.commit()) {
    err << "kelpday: cannot write the schedule: " << failure_or(kDataFileName) << "\n";
    return kExitFileError;
  }
  out << "Imported " << records.size() << (records.size() == 1 ? " record" : " records")
      << " into " << kDataFileName;
  if (backed_up) out << "; the previous schedule is in " << kBackupFileName;
  out << ".\n";
  return 0;
}

}  // namespace

int import_schedule(const std::string& file, int wait_seconds, std::istream& in,
                    std::ostream& out, std::ostream& err) {
  const std::optional<std::string> text = read_input(file, in, err);
  if (!text) return kExitFileError;
  const std::optional<std::vector<RecordBytes>> records =
      parse_input(*text, input_label(file), err);
  if (!records) return kExitDataError;
  ScheduleLock lock;
  if (const int status = lock_schedule(lock, wait_seconds, err); status != 0) return status;
  return replace_schedule(*records, out, err);
}

}  // namespace kelpday
