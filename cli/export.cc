#include "cli/export.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "cli/schedule_files.h"
#include "cli/schedule_reader.h"
#include "platform/output_file.h"

namespace kelpday {
namespace {

// Where the lines go: standard output, or FILE (output_file.h).
class Sink {
 public:
  Sink(const std::string& file, std::ostream& out) : file_(file), out_(out) {}

  bool to_stdout() const { return file_.empty() || file_ == "-"; }

  bool begin() {
    if (to_stdout()) return true;
    const IoResult<OutputTarget> target = find_output_target(file_);
    if (!target) {
      refused_ = target.failure();
      return false;
    }
    // The schedule's own files are never an output, by whatever name.
    if (is_schedule_file(target->host)) {
      refused_ = IoFailure{file_, 0, "one of the schedule's own files; refused"};
      return false;
    }
    return file_out_.begin(*target);
  }

  bool write(const std::string& text) {
    if (!to_stdout()) return file_out_.write(text.data(), text.size());
    // A stream tells only that it failed, so errno is cleared first: a value found afterwards
    // comes from this write, and 0 means no reason is known.
    errno = 0;
    out_ << text;
    return stream_ok();
  }

  bool finish() {
    if (!to_stdout()) return file_out_.finish();
    errno = 0;
    out_.flush();
    return stream_ok();
  }

  // Why writing failed: "FILE: reason".
  std::string failure() const {
    if (to_stdout()) {
      return std::string("standard output") +
             (stream_errno_ != 0 ? std::string(": ") + std::strerror(stream_errno_) : "");
    }
    return printable(refused_ ? refused_->message() : file_out_.failure().message());
  }

 private:
  // Keeps the reason of a failed write to the stream, when the system gave one.
  bool stream_ok() {
    if (out_) return true;
    stream_errno_ = errno;
    return false;
  }

  std::string file_;
  std::ostream& out_;
  OutputFile file_out_;
  std::optional<IoFailure> refused_;  // the name cannot be an output
  int stream_errno_ = 0;
};

}  // namespace

int export_schedule(const std::string& file, std::ostream& out, std::ostream& err) {
  ScheduleReader reader;
  const ScheduleReader::Status status = reader.open();
  if (status == ScheduleReader::Status::failed) {
    err << "kelpday: cannot read the schedule: " << reader.failure() << "\n";
    return kExitFileError;
  }
  Sink sink(file, out);
  if (!sink.begin()) {
    err << "kelpday: cannot write the export: " << sink.failure() << "\n";
    return kExitFileError;
  }
  bool written = true;
  if (status == ScheduleReader::Status::open) {
    std::string lines;
    auto flush = [&] {
      // After a failed block nothing more is written, so the reason told is that of the first
      // failure.
      written = written && sink.write(lines);
      lines.clear();
    };
    const bool read = reader.read_records([&](std::uint64_t index, const RecordBytes& bytes) {
      lines += record_json_line(bytes);
      lines += '\n';
      if ((index + 1) % kRecordsPerBlock == 0) flush();
    });
    // The lines since the last full block.
    flush();
    // Returns without finish, so an export cut short by a read error is never completed as if it
    // were whole.
    if (!read) {
      err << "kelpday: cannot read the schedule: " << reader.failure() << "\n";
      return kExitFileError;
    }
  }
  if (!written || !sink.finish()) {
    err << "kelpday: cannot write the export: " << sink.failure() << "\n";
    return kExitFileError;
  }
  // Only a notice: the whole records are exported and the status stays 0.
  if (reader.trailing_bytes() > 0) {
    err << "kelpday: " << reader.trailing_message() << ", which is not exported\n";
  }
  return 0;
}

}  // namespace kelpday
