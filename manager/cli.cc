/*
 * Turns the arguments into a CommandLine and carries it out: help and version just print, while a
 * run and a dry run change directory, read the configuration and open the schedule before handing
 * it to run_schedule. The two differ in the actions object passed there, DiskActions or
 * PlanActions; a Report attached to it receives the records and their steps and words them for the
 * terminal. The configuration, the data file and the last I/O failure are shared global state, so
 * the order of these steps matters. Usage errors travel as text inside CommandLine and are
 * reported before anything is touched.
 */
#include "manager/cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/config.h"
#include "common/error.h"
#include "common/record.h"
#include "engine/calendar.h"
#include "engine/disk_actions.h"
#include "engine/plan_actions.h"
#include "engine/schedule_run.h"
#include "platform/dos_path.h"
#include "platform/file.h"

namespace kelpday {
namespace {

constexpr const char* kProgramName = "KELPDAY 2.20";
constexpr std::int16_t kHighestCode = 3;

constexpr const char* kUsageHint = "Try 'kelpday --help' for more information.\n";

constexpr const char* kHelp =
    "Usage: kelpday [--run [--verbose] | --dry-run [--date YYYY-MM-DD]] [-C DIR]\n"
    "Keeps the display files of a Spitfire BBS on their schedule.\n"
    "Without arguments kelpday starts the full-screen manager.\n"
    "\n"
    "  --run              run the schedule once, as the manager's Rotate command does\n"
    "  --verbose          with --run: one line per operation carried out\n"
    "  --dry-run          tell, record by record, what a run would do; change nothing\n"
    "  --date YYYY-MM-DD  with --dry-run: what a run on that date would do\n"
    "  -C DIR             change to DIR first, where KELPDAY.CFG and KELPDAY.DAT are\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "Exit status: 0 when the run ended normally; 2 on a file error, which is\n"
    "logged in KELPDAY.LOG and told on standard error; 64 for a usage error.\n";

// Accepts exactly ten characters with zero-padded fields: "2024-03-05" passes, "2024-3-05" is
// refused for its length. Whatever fails gives an empty optional.
std::optional<CivilDate> parse_date(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // With all eight places known to be digits, std::stoi below can neither throw nor accept a sign
  // or a space.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  // "0000-01-01" has the right shape, so year 0 needs its own test.
  if (year < 1 || !is_valid_date(year, month, day)) return std::nullopt;
  return make_date(year, month, day);
}

// A text for the terminal: bytes outside printable ASCII become '?'.
std::string printable(std::string text) {
  // Where char is signed, bytes from 0x80 up are negative and caught by the first comparison;
  // where it is unsigned, by the second. Each byte gives one character, so the length stays the
  // same.
  for (char& c : text) {
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return text;
}

std::string two_digits(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02u", v);
  return buf;
}

// The field last_run_or_month has two meanings: for a rotation in mode 1 it is the day number of
// the last run, for kinds 2 to 4 it is a month. Check the kind before reading it.
std::string describe_record(const ScheduleRecord& r) {
  std::string text;
  switch (r.kind) {
    case 1:
      text = "rotate ";
      if (r.rotation_mode == 1) {
        text += "every " + std::to_string(r.rotation_arg) + " days, last on day " +
                std::to_string(r.last_run_or_month);
      } else if (r.rotation_mode == 2) {
        // The name is null for a number that is no weekday. Such a record is described as never
        // running instead of passing null to the string.
        const char* name = weekday_name(r.rotation_arg);
        text += name != nullptr ? std::string("on ") + name + "s"
                                : "on weekday " + std::to_string(r.rotation_arg) + " (never)";
      } else {
        text += "on every run";
      }
      text += ", alternative " + std::to_string(r.next_index) + " next";
      break;
    case 2:
    case 3:
    case 4: {
      // Indexed by kind minus 2, which the case labels above keep within 0 to 2; a new kind here
      // needs a verb too.
      static constexpr const char* kVerbs[] = {"move online", "copy online", "delete offline"};
      text = std::string(kVerbs[r.kind - 2]) + " on " + two_digits(r.last_run_or_month) + "-" +
             two_digits(r.day);
      break;
    }
    case 0:
      // Returning here skips the ".BBS only" suffix, which would say nothing about a deleted
      // record.
      return "deleted record";
    default:
      return "record of kind " + std::to_string(r.kind);
  }
  if (r.bbs_only != 0) text += ", .BBS only";
  return text;
}

std::string describe_write(const ScheduleRecord& r) {
  std::string text = "next alternative " + std::to_string(r.next_index);
  // In other modes the field is not a rotation day, so it is left out.
  if (r.rotation_mode == 1) text += ", last rotation on day " + std::to_string(r.last_run_or_month);
  return text;
}

// One line for a step: the imperative for a dry run, the past for a run.
std::string describe_step(const Step& s) {
  const bool planned = s.result == StepResult::planned;
  // Names and reasons are cleaned here, before any text is built, so the branches below can join
  // them freely.
  const std::string from = printable(s.source);
  const std::string to = printable(s.target);
  const std::string reason = printable(s.reason);
  switch (s.kind) {
    case StepKind::copy:
      if (s.result == StepResult::failed) return "cannot copy " + from + " to " + to + ": " + reason;
      return std::string(planned ? "copy " : "copied ") + from + " to " + to + " (" +
             std::to_string(s.bytes) + " bytes)";
    case StepKind::move:
      // For a move, a failure and a missing source both leave the target in place, and both texts
      // say so.
      if (s.result == StepResult::failed) {
        return "cannot move " + from + " to " + to + ", which stays as it is: " + reason;
      }
      if (s.result == StepResult::nothing_to_do) return to + " stays as it is: " + from + " is not there";
      return std::string(planned ? "move " : "moved ") + from + " to " + to;
    case StepKind::remove:
      if (s.result == StepResult::failed) return "cannot delete " + to + ": " + reason;
      if (s.result == StepResult::nothing_to_do) return to + " is already gone";
      return std::string(planned ? "delete " : "deleted ") + to;
    case StepKind::write_record: {
      const std::string index = std::to_string(s.index);
      if (s.result == StepResult::failed) return "cannot write record " + index + " back: " + reason;
      return std::string(planned ? "write record " : "wrote record ") + index + " back: " +
             describe_write(s.record);
    }
  }
  // Reached only for a value outside the enumeration. The switch has no default, so compilers that
  // check enum switches can point out a step kind added later.
  return {};
}

// Tells what a run does: every record and step of a dry run; for a run the
// steps when verbose, and a failure that ends it on standard error always.
class Report : public RunObserver {
 public:
  // The streams are kept as references and must outlive the report.
  Report(std::ostream& out, std::ostream& err, bool dry, bool verbose)
      : out_(out), err_(err), dry_(dry), verbose_(verbose) {}

  // Has to come before the steps of its record, because it sets the label that step() puts in
  // front of its lines. The counts are kept for a real run as well, though only a dry run prints
  // here.
  void record(std::uint64_t index, const ScheduleRecord& r, bool due) override {
    label_ = "#" + std::to_string(index) + " " + printable(trimmed_name(r.display_name));
    ++records_;
    if (due) ++due_;
    if (!dry_) return;
    // Kinds outside 1 to 4 are told as passed over whatever the due flag says.
    const bool passed_over = r.kind < 1 || r.kind > 4;
    out_ << label_ << ": " << describe_record(r) << ": "
         << (passed_over ? "passed over" : due ? "due" : "not due") << "\n";
  }

  void step(const Step& s) override {
    // A failed copy or record write stops the schedule, while a failed move or delete does not.
    // The latter is treated like any other step and so appears in a real run only with --verbose.
    const bool ends_run = s.result == StepResult::failed &&
                          (s.kind == StepKind::copy || s.kind == StepKind::write_record);
    if (dry_) {
      out_ << "    " << describe_step(s) << "\n";
      if (ends_run) out_ << "    the run would end here, with exit status 2\n";
    } else if (ends_run) {
      err_ << "kelpday: " << label_ << ": " << describe_step(s) << "\n";
    } else if (verbose_) {
      out_ << label_ << ": " << describe_step(s) << "\n";
    }
  }

  std::uint64_t records() const { return records_; }
  std::uint64_t due() const { return due_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool dry_;
  bool verbose_;
  std::string label_;
  std::uint64_t records_ = 0;
  std::uint64_t due_ = 0;
};

// "NAME: reason" of the last file failure, or the fallback.
std::string failure_or(const std::string& fallback) {
  // Callers must clear the stored failure before the operation they report on, or an older one
  // would be named here.
  const IoFailure& f = last_io_failure();
  return printable(f.name.empty() ? fallback : f.message());
}

// The directories are entered one after the other, so "-C a -C b" ends in a/b. The first failure
// stops the walk, with the earlier changes still in effect for the process.
bool enter_directories(const CommandLine& command, std::ostream& err) {
  for (const std::string& dir : command.directories) {
    if (::chdir(dir.c_str()) != 0) {
      err << "kelpday: -C " << printable(dir) << ": " << std::strerror(errno) << "\n";
      return false;
    }
  }
  return true;
}

bool read_configuration(std::ostream& err) {
  // A file that is merely too short records no failure, so the name stays empty and the message
  // falls back to the size text below.
  clear_io_failure();
  if (config_read() == 0) return true;
  err << "kelpday: cannot read the configuration: "
      << failure_or(std::string(kConfigFileName) + ": shorter than " +
                    std::to_string(kConfigSize) + " bytes")
      << "\nkelpday: the manager (kelpday without arguments) makes a first configuration,"
         " kdycvt one from the previous release\n";
  return false;
}

// A missing file is kept apart from a failed open because callers end normally on the first and
// with an error status on the second.
enum class DataFile { open, missing, failed };

// Opens KELPDAY.DAT as data_file; a missing one is a schedule of no records.
DataFile open_data_file(const char* mode, std::ostream& err) {
  clear_io_failure();
  // Resolving the name first is what tells an absent file from one that exists but will not open.
  // On success data_file is left open for the caller to close.
  const ResolvedPath where = resolve_dos_path(kDataFileName);
  if (where.ok && !where.exists) return DataFile::missing;
  if (where.ok && data_file.open(kDataFileName, mode)) return DataFile::open;
  // The open was never tried in this case, so the reason from the path lookup is stored by hand
  // for failure_or to find.
  if (!where.ok) set_io_failure(IoFailure{kDataFileName, where.err, where.error});
  err << "kelpday: cannot open the schedule: " << failure_or(kDataFileName) << "\n";
  return DataFile::failed;
}

int dry_run(const CommandLine& command, const Clock& system_clock, std::ostream& out,
            std::ostream& err) {
  if (!read_configuration(err)) return kExitFileError;
  // Holds the clock for --date in this frame; the reference below points into it, so it must live
  // until run_schedule has returned.
  const std::optional<FixedClock> fixed =
      command.date ? std::optional<FixedClock>(FixedClock(*command.date)) : std::nullopt;
  const Clock& clock = fixed ? static_cast<const Clock&>(*fixed) : system_clock;
  const CivilDate today = clock.today();
  // Printed before the schedule is opened, so the date is known even when there turns out to be no
  // schedule. Month and day are padded to two digits.
  out << "Dry run for " << weekday_name(today.weekday) << " " << today.year << "-"
      << two_digits(static_cast<unsigned>(today.month)) << "-"
      << two_digits(static_cast<unsigned>(today.day)) << " (day " << day_stamp(today)
      << "): nothing is changed.\n";

  const DataFile data = open_data_file("rb", err);
  if (data == DataFile::failed) return kExitFileError;
  if (data == DataFile::missing) {
    out << "No " << kDataFileName << ": a run has no records to work on.\n";
    return 0;
  }
  Report report(out, err, true, command.verbose);
  PlanActions plan(&report);
  // A false result means a real run would stop early. That goes into the summary, but the dry run
  // itself has done its work and still returns 0.
  const bool complete = run_schedule(clock, plan);
  data_file.close();
  out << report.records() << (report.records() == 1 ? " record, " : " records, ") << report.due()
      << " due" << (complete ? "" : "; the run would end early") << ".\n";
  return 0;
}

int schedule_run(const CommandLine& command, const Clock& clock, std::ostream& out,
                 std::ostream& err) {
  if (!read_configuration(err)) return kExitFileError;
  // Must follow the reading of the configuration, which supplies the log switch set next, and
  // precede the opening of the schedule, whose failure leaves through error_exit. A configuration
  // that cannot be read therefore returns a status directly.
  error_init(kProgramName, kLogFileName, [] { data_file.close(); },
             [&err](const std::string& line) { err << line << "\n"; }, 1, kHighestCode,
             kKelpdayMessages);
  // The sysop's "Log File On" answer: 0 keeps this program out of the log.
  error_set_log_switch(config.log_on != 0 ? 1 : 0);

  // Opened for update, since the run writes records back into the same file; this mode does not
  // create a missing file.
  const DataFile data = open_data_file("rb+", err);
  if (data == DataFile::failed) error_exit(kExitFileError);
  if (data == DataFile::open) {
    Report report(out, err, false, command.verbose);
    DiskActions actions(&report);
    // Control does not come back from error_exit, so closing the data file on this path is left to
    // the cleanup hook given above.
    if (!run_schedule(clock, actions)) error_exit(kExitFileError);
    data_file.close();
  } else if (command.verbose) {
    out << "No " << kDataFileName << ": no records to run.\n";
  }
  // The hooks speak to streams of this call only.
  error_state().cleanup_hook = nullptr;
  error_state().display_hook = nullptr;
  return 0;
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine c;
  // Repeating the same action is harmless; asking for both kinds of run is an error, whichever
  // comes first.
  auto set_action = [&c](CliAction action) {
    if (c.action != CliAction::none && c.action != action) {
      c.error = "--run and --dry-run cannot go together";
    } else {
      c.action = action;
    }
  };
  auto set_date = [&c](const std::string& text) {
    c.date = parse_date(text);
    if (!c.date) c.error = "malformed date '" + printable(text) + "' (give a real date as YYYY-MM-DD)";
  };
  // Stops at the first error, so the message names the leftmost problem.
  for (std::size_t i = 0; i < args.size() && c.error.empty(); ++i) {
    const std::string& a = args[i];
    // Returns at once, skipping the remaining arguments and the checks after the loop: "--run
    // --help" shows the help. An error further left still wins, as it has already ended the loop.
    if (a == "--help" || a == "--version") {
      c.action = a == "--help" ? CliAction::help : CliAction::version;
      return c;
    }
    if (a == "--run") {
      set_action(CliAction::run);
    } else if (a == "--dry-run") {
      set_action(CliAction::dry_run);
    } else if (a == "--verbose") {
      c.verbose = true;
    } else if (a == "-C" || a == "--date") {
      if (i + 1 >= args.size()) {
        c.error = "option '" + a + "' needs an argument";
        break;
      }
      // The next argument is taken as it stands, even when it begins with a dash: "-C --run" names
      // a directory called --run.
      const std::string& value = args[++i];
      if (a == "-C") {
        c.directories.push_back(value);
      } else {
        set_date(value);
      }
    } else if (a.rfind("--date=", 0) == 0) {
      // Seven is the length of "--date="; with nothing behind it the empty text is refused as a
      // malformed date.
      set_date(a.substr(7));
    } else if (a.size() > 2 && a.rfind("-C", 0) == 0) {
      // The joined form, as in "-Cdata"; a bare -C has been handled above.
      c.directories.push_back(a.substr(2));
    } else if (!a.empty() && a[0] == '-') {
      c.error = "unknown option '" + printable(a) + "'";
    } else {
      c.error = "unexpected argument '" + printable(a) + "'";
    }
  }
  if (!c.error.empty()) return c;
  // Checks that combine options wait until all are read, so --date may stand before --dry-run.
  // Options such as --verbose or -C on their own ask for no action and end here.
  if (c.action == CliAction::none) {
    c.error = "nothing to do: give --run or --dry-run";
  } else if (c.date && c.action != CliAction::dry_run) {
    c.error = "--date goes with --dry-run only";
  }
  return c;
}

// The program name counts as one, so a plain start has argc 1.
bool wants_command_line(int argc) { return argc > 1; }

int run_command_line(int argc, char** argv, const Clock& clock, std::ostream& out,
                     std::ostream& err) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return run_command_line(parse_command_line(args), clock, out, err);
}

int run_command_line(const CommandLine& command, const Clock& clock, std::ostream& out,
                     std::ostream& err) {
  if (!command.error.empty()) {
    err << "kelpday: " << command.error << "\n" << kUsageHint;
    return kExitUsage;
  }
  switch (command.action) {
    case CliAction::help:
      out << kHelp;
      return 0;
    case CliAction::version:
      out << kProgramName << "\n";
      return 0;
    // The parser pairs this action with an error text, handled above, so only a CommandLine filled
    // in by other means gets here and on to the message at the end.
    case CliAction::none:
      break;
    case CliAction::run:
    case CliAction::dry_run: {
      // Has to come first, as the configuration and the schedule are looked up in the directory
      // this leaves current.
      if (!enter_directories(command, err)) return kExitFileError;
      return command.action == CliAction::run ? schedule_run(command, clock, out, err)
                                              : dry_run(command, clock, out, err);
    }
  }
  err << "kelpday: nothing to do\n" << kUsageHint;
  return kExitUsage;
}

}  // namespace kelpday
