#include "cli/preview.h"

#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "cli/exit_status.h"
#include "cli/mode_support.h"
#include "commit/disk_probe.h"
#include "commit/run_state.h"
#include "commit/schedule_file.h"
#include "common/base_name.h"
#include "common/config.h"
#include "common/record.h"
#include "engine/agenda.h"
#include "platform/code_page_437.h"
#include "platform/file.h"
#include "steps/calendar.h"

namespace kelpday {
namespace {

std::string who(const DisplayPreview& p) {
  return "#" + std::to_string(*p.record) + " " + printable(p.record_name) + ", " + p.action +
         " on " + iso_date(*p.on);
}

// The whole content of a file by its DOS name; false (reason set) on failure.
bool read_whole(const std::string& dos_name, std::string& bytes, std::string& reason) {
  File f;
  if (!f.open(dos_name, "rb")) {
    reason = f.failure().message();
    return false;
  }
  char block[1 << 16];
  for (;;) {
    const std::size_t got = f.read(block, sizeof block);
    bytes.append(block, got);
    if (f.error() != 0) {
      reason = IoFailure{dos_name, f.error(), {}}.message();
      return false;
    }
    if (got < sizeof block) return true;
  }
}

}  // namespace

bool locale_is_utf8() {
  const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (user == static_cast<locale_t>(nullptr)) return false;
  const char* codeset = ::nl_langinfo_l(CODESET, user);
  const bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  ::freelocale(user);
  return utf8;
}

std::string which_line(const DisplayPreview& p, const std::string& shown, const CivilDate& date) {
  const std::string day = iso_date(date);
  if (!p.exists) {
    if (p.record) {
      return "none: " + shown + (p.action == "move away" ? " is moved away (" : " is deleted (") +
             who(p) + ")\n";
    }
    return "none: " + shown + " is not there\n";
  }
  if (p.record) return printable(leaf_name(p.content)) + " (" + who(p) + ")\n";
  if (!p.named) return shown + " as it is (no record puts it in place)\n";
  return shown + " as it is (no run up to " + day + " changes it)\n";
}

int preview_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err) {
  if (const std::optional<std::string> bad = unsafe_base_name_reason(options.name)) {
    err << "kelpday: --preview '" << printable(options.name) << "': " << *bad << "\n";
    return kExitUsage;
  }
  const CivilDate today = clock.today();
  const CivilDate date = options.date ? *options.date : today;
  if (day_number(date) < day_number(today)) {
    err << "kelpday: " << iso_date(date) << " is before today; --history tells what callers saw\n";
    return kExitUsage;
  }
  if (!read_configuration(err)) return kExitFileError;
  std::optional<std::vector<ScheduleRecord>> read = read_schedule_records(err);
  if (!read) return kExitFileError;
  std::vector<ScheduleRecord> records = std::move(*read);
  // Today's run counts when it is still to come.
  CivilDate first = today;
  const RunStateRead state = read_run_state();
  if (state.date && day_number(*state.date) >= day_number(today)) first = add_days(today, 1);
  const long days = day_number(date) - day_number(first) + 1;

  const RunSettings settings = run_settings(config);
  const std::string shown = options.name + (options.plain ? ".BBS" : ".CLR");
  DiskProbe probe;
  const DisplayPreview p = preview_display_file(settings, std::move(records),
                                                settings.display_path + shown, first,
                                                days > 0 ? days : 0, probe);
  if (!p.problem.empty()) {
    err << "kelpday: " << printable(p.problem) << "\n";
    return kExitFileError;
  }
  if (options.which) {
    out << which_line(p, printable(shown), date);
    out.flush();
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
  std::string bytes;
  std::string reason;
  if (!read_whole(p.content, bytes, reason)) {
    err << "kelpday: cannot read " << printable(reason) << "\n";
    return kExitFileError;
  }
  if (options.raw || !locale_is_utf8()) {
    out << bytes;
  } else {
    out << cp437_text_to_utf8(bytes);
  }
  out.flush();
  return 0;
}

}  // namespace kelpday
