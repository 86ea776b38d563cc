// kelpday --preview NAME [--date DATE] [--plain] [--raw | --which | --html]: the
// display file NAME.CLR (NAME.BBS with --plain) as callers will see it on
// DATE (default today), after the daily runs up to that day, foreseen on the
// model of the files that the agenda uses (engine/preview.h). The runs start
// today, or tomorrow when KELPDAY.RUN says today's run was made, as the
// agenda's (commit/first_run_day.h). It changes
// no file and reads without the schedule lock.
//
// It prints the content of the file that will be the display file, read
// and written in blocks, through the terminal filter (terminal_filter.h):
// colour and the cursor movements of ANSI art pass, every other escape
// sequence and control shows as text, and CP437 becomes UTF-8 when the
// locale is UTF-8 (utf8_locale.h: by its name when it is not installed).
// --raw prints the bytes unchanged; --html writes the screen as an HTML
// page (preview_page.h). --which prints one line instead: the file
// and the record that puts it there. A name that no record touches is the
// display file as it is, and standard error says so.
//
// Exit status: 0 shown; 1 the display file will not be there on DATE (said
// on standard error); 2 a file could not be read, or standard output not
// written; 64 a NAME that cannot be a DOS name, a DATE before today or more
// than kMaxAgendaDays ahead.
#pragma once

#include <ostream>
#include <string>

#include "cli/options.h"
#include "engine/preview.h"
#include "platform/clock.h"

namespace kelpday {

constexpr int kExitNoDisplayFile = 1;

int preview_mode(const Options& options, const Clock& clock, std::ostream& out, std::ostream& err);

// The line of --which for the display file `shown` (its leaf name) on a date.
std::string which_line(const DisplayPreview& p, const std::string& shown, const CivilDate& date);

}  // namespace kelpday
