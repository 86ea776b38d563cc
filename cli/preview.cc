#include "cli/preview.h"

#include <string_view>

#include "cli/checked_output.h"
#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "cli/preview_page.h"
#include "commit/disk_probe.h"
#include "commit/first_run_day.h"
#include "commit/schedule_file.h"
#include "common/base_name.h"
#include "common/config.h"
#include "common/record.h"
#include "engine/agenda.h"
#include "platform/file.h"
#include "platform/terminal_filter.h"
#include "platform/utf8_locale.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

// Dereferences p.record and p.on without a test, so the caller must first see that p.record is
// set. The result reads like "#1 OLD, delete on 2027-12-26".
std::string who(const DisplayPreview& p) {
  return "#" + std::to_string(*p.record) + " " + printable(p.record_name) + ", " + p.action +
         " on " + iso_date(*p.on);
}

// Copies the file `dos_name` to `out` in blocks, through the terminal
// filter unless `filter` is null. Returns 0, or kExitFileError after saying
// on `err` why the file could not be read or the output written.
int copy_out(const std::string& dos_name, TerminalFilter* filter, std::ostream& out,
             std::ostream& err) {
  File f;
  if (!f.open(dos_name, "rb")) {
    err << "kelpday: cannot read " << printable(f.failure().message()) << "\n";
    return kExitFileError;
  }
  CheckedOutput output(out);
  std::string shown;
  char block[1 << 16];
  for (;;) {
    const std::size_t got = f.read(block, sizeof block);
    const std::string_view bytes(block, got);
    shown.clear();
    if (filter != nullptr) filter->feed(bytes, shown);
    if (got > 0 && !output.write(filter != nullptr ? std::string_view(shown) : bytes)) break;
    if (f.error() != 0) {
      err << "kelpday: cannot read " << printable(IoFailure{dos_name, f.error(), {}}.message())
          << "\n";
      return kExitFileError;
    }
    if (got < sizeof block) {
      shown.clear();
      if (filter != nullptr) filter->finish(shown);
      output.write(shown);
      break;
    }
  }
  if (output.flush()) return 0;
  err << "kelpday: " << output.failure() << "\n";
  return kExitFileError;
}

}  // namespace

std::string which_line(const DisplayPreview& p, const std::string& shown, const CivilDate& date) {
  const std::string day = iso_date(date);
  if (!p.exists) {
    if (p.record) {
      return "none: " + shown + (p.action == "move away" ? " is moved away (" : " is deleted (") +
             who(p) + ")\n";
    }
    return "none: " + shown + " is not there\n";
  }
  // The file exists from here on. With a record, the line names the file the content comes from,
  // such as WELC.C1, and not the display file; without one, `named` tells a file that records do
  // name from one that they do not.
  if (p.record) return printable(leaf_name(p.content)) + " (" + who(p) + ")\n";
  if (!p.named) return shown + " as it is (no record puts it in place)\n";
  return shown + " as it is (no run up to " + day + " changes it)\n";
}

int preview_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err) {
  if (const std::optional<std::string> bad = typed_base_name_reason(options.name)) {
    err << "kelpday: --preview '" << printable(options.name) << "': " << *bad << "\n";
    return kExitUsage;
  }
  const CivilDate today = clock.today();
  const CivilDate date = options.date ? *options.date : today;
  if (day_number(date) < day_number(today)) {
    err << "kelpday: " << iso_date(date) << " is before today; --history tells what callers saw\n";
    return kExitUsage;
  }
  // As far as an agenda reaches, and no further: each day is a run to foresee.
  if (day_number(date) - day_number(today) > kMaxAgendaDays) {
    err << "kelpday: --date " << iso_date(date) << " is more than " << kMaxAgendaDays
        << " days ahead (give a date up to " << iso_date(add_days(today, kMaxAgendaDays)) << ")\n";
    return kExitUsage;
  }
  if (!read_configuration(err)) return kExitFileError;
  std::optional<std::vector<ScheduleRecord>> read = read_schedule_records(err);
  if (!read) return kExitFileError;
  std::vector<ScheduleRecord> records = std::move(*read);
  // Today's run counts when it is still to come.
  const CivilDate first = first_run_day(today);
  const long days = day_number(date) - day_number(first) + 1;

  const RunSettings settings = run_settings(config);
  const std::string shown = options.name + (options.plain ? ".BBS" : ".CLR");
  DiskProbe probe;
  const DisplayPreview p =
      preview_display_file(settings, std::move(records), settings.display_path + shown, first,
                           days > 0 ? days : 0, probe);
  if (!p.problem.empty()) {
    err << "kelpday: " << printable(p.problem) << "\n";
    return kExitFileError;
  }
  // A directory by the display file's name, which no run replaces.
  if (!p.exists && !p.record && probe.probe(settings.display_path + shown).is_directory) {
    const std::string path = printable(settings.display_path + shown);
    if (options.which) {
      out << "none: " << printable(shown) << " is a directory\n";
    } else {
      err << "kelpday: " << path << " is a directory\n";
    }
    return kExitNoDisplayFile;
  }
  if (options.which) {
    CheckedOutput output(out);
    output.write(which_line(p, printable(shown), date));
    if (!output.flush()) {
      err << "kelpday: " << output.failure() << "\n";
      return kExitFileError;
    }
    return p.exists ? 0 : kExitNoDisplayFile;
  }
  if (!p.exists) {
    if (!p.named) {
      err << "kelpday: no record puts " << printable(shown) << " in place, and there is none\n";
      return kExitNoDisplayFile;
    }
    err << "kelpday: " << printable(shown) << " will not be there on " << iso_date(date)
        << (p.record ? " (" + who(p) + ")" : std::string()) << "\n";
    return kExitNoDisplayFile;
  }
  if (!p.named) {
    err << "kelpday: no record puts " << printable(shown) << " in place; shown as it is\n";
  }
  if (options.html) return preview_page(p, printable(shown), date, out, err);
  if (options.raw) return copy_out(p.content, nullptr, out, err);
  TerminalFilter filter(locale_is_utf8());
  return copy_out(p.content, &filter, out, err);
}

}  // namespace kelpday
