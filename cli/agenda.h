// kelpday --agenda [--from YYYY-MM-DD] [--days N] [--json | --html]: what daily runs
// will do, day by day, from --from for N days (default 14); by default from
// the next run's day, as --preview (commit/first_run_day.h): today, or
// tomorrow once KELPDAY.RUN says today's run is made. It is foreseen from
// the schedule and the files as they are (engine/agenda.h). It changes no
// file and reads without the schedule lock.
//
// Text: records that never fire first, then by date (with its weekday) one
// line per action: number, display name, action, the files it installs or
// deletes, and a problem when a file it needs is missing. With --json, JSON
// Lines: one object per action in run order, with "date", "record",
// "display", "action" ("rotate", "move", "copy", "delete"), "files",
// "fails", for a rotation "alternative", and "problem" when there is one; a
// record that can never fire is one object with "action":"never" before
// the first day. With --html, one HTML page: a calendar of the days with
// the screens the actions put in place (calendar_page.h).
#pragma once

#include <ostream>

#include "cli/options.h"
#include "platform/clock.h"

namespace kelpday {

int agenda_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err);

}  // namespace kelpday
