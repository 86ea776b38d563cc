#include "tools/convert/convert.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/base_name.h"
#include "common/change_journal.h"
#include "common/config.h"
#include "common/dos_record_limit.h"
#include "common/error.h"
#include "common/history_writer.h"
#include "common/left_records.h"
#include "common/never_due.h"
#include "common/program_frame.h"
#include "common/record.h"
#include "platform/file.h"
#include "platform/file_operations.h"
#include "platform/host_path.h"
#include "platform/replacement_file.h"
#include "platform/stale_replacements.h"
#include "platform/stop_signals.h"
#include "tools/convert/legacy_record.h"

namespace kelpday {

const char* const kConvertBanner = "KELPDAY Conversion Program.\n";
const char* const kConvertUsage =
    "\nKDYCVT Command Line usage:\n"
    "[d:][dir][...]KDYCVT[.EXE] -spath -l[y|n]\n"
    "\n"
    " -spath : Specifies the new KELPDAY Display files directory\n"
    " -l[y|n]: Specifies whether you would like the log file turned on or off\n"
    "\n"
    "Example:\n"
    " KDYCVT -s\\KELPDAY\\DISP -lY\n"
    "This specifies the directory \\KELPDAY\\DISP as the data directory\n"
    "and that the log file is turned on.";

ConvertArgs parse_convert_args(int argc, const char* const* argv) {
  ConvertArgs args;
  if (argc != 3) return args;
  bool have_path = false;
  bool have_log = false;
  std::string log_value;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.size() < 2) continue;
    if (arg[1] == 's') {
      args.data_path = std::string(arg.substr(2));
      have_path = true;
    } else if (arg[1] == 'l') {
      log_value = std::string(arg.substr(2));
      have_log = true;
    }
  }
  if (!have_path || !have_log) return args;
  normalize_path(args.data_path);
  if (args.data_path.size() > kConfigPathMax) return args;
  for (char& c : log_value) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  args.log_on = log_value == "Y" ? 1 : 0;
  args.ok = true;
  return args;
}

namespace {

// Legacy records go through in blocks of this many: one read per block.
constexpr std::size_t kLegacyBlock = 4096;
// Converted records are written out in blocks of about this many bytes.
constexpr std::size_t kOutputBlock = std::size_t{1} << 20;

// A name as it may be shown on a terminal: control characters as \xNN.
std::string shown_name(const NameField& field) {
  std::string shown;
  for (const char c : name_text(field)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return shown;
}

// Why a converted record could not name its files, or nullopt. Both names
// of a rotated file and of a period name files (the period's copy takes the
// source); other types are not converted at all.
std::optional<std::string> legacy_name_problem(const LegacyScheduleRecord& legacy) {
  if (legacy.record_type != 1 && legacy.record_type != 2) return std::nullopt;
  const std::pair<const char*, const NameField*> names[] = {{"display name", &legacy.display_name},
                                                            {"source name", &legacy.source_name}};
  for (const auto& [what, field] : names) {
    std::string name = name_text(*field);
    name.erase(name.find_last_not_of(' ') + 1);  // trailing blanks are padding
    if (std::optional<std::string> reason = unsafe_base_name_reason(name)) {
      return std::string(what) + " \"" + shown_name(*field) + "\": " + *reason;
    }
  }
  return std::nullopt;
}

// A file error: the file and the OS's reason on standard error, then the
// log line and exit status 2.
[[noreturn]] void file_error(std::FILE* err, const IoFailure& failure) {
  std::fprintf(err, "kdycvt: %s\n", failure.message().c_str());
  (void)std::fflush(err);
  error_exit(2, failure);
}

}  // namespace

int run_convert(const ConvertArgs& args, std::FILE* out, std::FILE* err) {
  File legacy_file;
  ReplacementFile converted;
  const HistoryWarning warn = [err](const std::string& m) {
    std::fprintf(err, "kdycvt: warning: %s\n", m.c_str());
  };
  ChangeJournal journal("kdycvt", "", warn);
  bool converting = false;  // a failure from here on goes in the history
  bool stood = false;       // the converted KELPDAY.DAT has taken its place
  std::uint64_t read_index = 0;
  std::vector<std::string> left_out;
  std::uint64_t written = 0;
  const auto lines = [&](const std::string& failure) {
    return file_history_lines("convert", kConfigFileName, kDataFileName, read_index, written,
                              left_out.size(), failure, stood);
  };
  const auto tell = [&](const std::string& failure) { journal.finish(lines(failure)); };
  // error_exit ends the process without unwinding: the hook closes the
  // legacy file and removes the temporary file of an unfinished conversion.
  error_init(
      "KDYCVT", kLogFileName,
      [&legacy_file, &converted, &converting, &tell] {
        if (converting) {
          const std::string& failure = error_state().exit_reason;
          tell(failure.empty() ? "file error" : failure);
        }
        legacy_file.close();
        converted.abort();
      },
      nullptr, 1, 3, kKdycvtMessages);
  error_state().log_failure_hook = tell_log_failure_once(err, "KDYCVT");
  const ErrorHooksScope hooks_scope;
  if (!args.ok) {
    (void)std::fputs(kConvertBanner, out);
    (void)std::fputs(kConvertUsage, out);
    (void)std::fflush(out);
    error_exit(0);
  }
  // The history of a writer cut short first, while its files are as it
  // left them.
  finish_left_journal(warn);
  // Run twice, the converter would take the configuration it wrote the
  // first time for a legacy schedule and wipe the converted one.
  const std::optional<std::uint64_t> old_size = file_size(kDataFileName);
  if (old_size && *old_size >= kRecordSize && !args.force) {
    std::fprintf(err,
                 "kdycvt: %s already holds a schedule of %llu record%s; nothing was converted.\n"
                 "kdycvt: --force replaces it, keeping the old one as %s.\n",
                 kDataFileName, static_cast<unsigned long long>(*old_size / kRecordSize),
                 *old_size / kRecordSize == 1 ? "" : "s", kBackupFileName);
    (void)std::fflush(err);
    return kConvertRefused;
  }
  // What a killed conversion or import left here; a replacement under way
  // keeps its own.
  (void)remove_stale_replacements(".");
  converting = true;
  if (!legacy_file.open(kConfigFileName, "rb")) file_error(err, legacy_file.failure());
  if (!converted.begin(kDataFileName, ReplacementFile::Links::follow)) {
    file_error(err, converted.failure());
  }
  (void)std::fputs(kConvertBanner, out);

  LegacyScheduleRecord legacy;
  ScheduleRecord current;
  std::vector<std::string> never_fires;
  std::vector<std::uint32_t> digests;  // of the records written, for KELPDAY.RUN
  std::vector<std::uint8_t> block(kLegacyBlock * kLegacyRecordSize);
  std::vector<std::uint8_t> output;
  const auto flush_output = [&] {
    if (converted.write(output.data(), output.size()) != output.size()) {
      file_error(err, converted.failure());
    }
    output.clear();
  };
  for (;;) {
    const std::size_t got = legacy_file.read(block.data(), block.size());
    if (legacy_file.error() != 0) file_error(err, legacy_file.failure());
    // An incomplete last record is not converted; `legacy` keeps the last
    // whole one.
    for (std::size_t at = 0; at + kLegacyRecordSize <= got; at += kLegacyRecordSize) {
      legacy = decode_legacy(block.data() + at);
      std::fprintf(out, "\rConverting record for %s         ",
                   shown_name(legacy.display_name).c_str());
      if (std::optional<std::string> problem = legacy_name_problem(legacy)) {
        left_out.push_back("kdycvt: legacy record " + std::to_string(read_index) +
                           " not converted: " + *problem);
      } else {
        convert_legacy(legacy, current, [&] {
          const auto bytes = encode_record(current);
          output.insert(output.end(), bytes.begin(), bytes.end());
          digests.push_back(record_digest(current));
          ++written;
          // Kept as the old schedule had it, with a word: no run carries it out.
          if (const auto never = never_due_reason(current)) {
            never_fires.push_back("kdycvt: warning: legacy record " + std::to_string(read_index) +
                                  " (" + shown_name(current.display_name) +
                                  ") never fires: " + *never);
          }
        });
      }
      ++read_index;
    }
    if (output.size() >= kOutputBlock) flush_output();
    if (got < block.size()) break;
  }
  flush_output();
  (void)std::fflush(out);

  // The legacy file is about to be replaced: only a complete conversion,
  // on disk, may take its place. A schedule it replaces is kept.
  if (old_size && *old_size > 0) {
    if (IoResult<> backup = keep_backup(kDataFileName, kBackupFileName); !backup) {
      file_error(err, backup.failure());
    }
  }
  if (!converted.flush()) file_error(err, converted.failure());
  // A stop asked before the rename leaves the schedule as it was.
  if (const int sig = stop_requested(); sig != 0) {
    const std::string stopped = "stopped by " + signal_name(sig);
    converting = false;
    tell(stopped);
    converted.abort();
    legacy_file.close();
    std::fprintf(err, "kdycvt: %s\n", stopped.c_str());
    (void)std::fflush(nullptr);
    return stop_status(sig);
  }
  // The conversion's lines stand by the new data file's inode at its name;
  // journaled as a conversion that ends well, which a later failure (of
  // KELPDAY.CFG) tells otherwise.
  ChangeWitness witness{ChangeWitness::Kind::inode, 0, 0, converted.dest_host_path()};
  if (converted.identity(witness.dev, witness.ino)) {
    journal.before_commit(witnessed(lines({}), witness));
  }
  if (!converted.install()) file_error(err, converted.failure());
  stood = true;
  if (!sync_host_dir(host_parent_dir(witness.path))) {
    // The new data file took the name, but may not keep it: the journal is
    // left for the next writer, which tells the conversion if it stood.
    converting = !journal.journaled();
    file_error(err, IoFailure{kDataFileName, errno, {}});
  }

  std::string display_path = legacy_path_text(legacy);
  normalize_path(display_path);
  set_path_text(config.display_path, display_path);  // at most 41 characters
  set_path_text(config.data_path, args.data_path);
  config.log_on = args.log_on;
  if (IoResult<> written = config_write(); !written) file_error(err, written.failure());
  converting = false;
  tell({});
  // The schedule is this side's now, record for record.
  if (const IoResult<> kept =
          keep_left_records([&digests](LeftRecords& left) { left.digests = std::move(digests); });
      !kept) {
    warn(kept.failure().message());
  }

  legacy_file.close();
  (void)std::fputs("\nKDYCVT is Done.\n", out);
  (void)std::fflush(out);
  for (const std::string& line : never_fires) std::fprintf(err, "%s\n", line.c_str());
  for (const std::string& line : left_out) std::fprintf(err, "%s\n", line.c_str());
  if (const std::string warning = dos_record_limit_warning(written); !warning.empty()) {
    std::fprintf(err, "kdycvt: warning: %s\n", warning.c_str());
  }
  if (const int sig = stop_requested()) {
    std::fprintf(err, "kdycvt: stopped by %s\n", signal_name(sig).c_str());
    (void)std::fflush(err);
    return stop_status(sig);
  }
  (void)std::fflush(err);
  return left_out.empty() ? 0 : kConvertIncomplete;
}

}  // namespace kelpday
