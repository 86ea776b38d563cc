// kelpday --preview NAME [--date DATE] [--plain] --html: the display file
// that --preview shows, as one HTML page (html_page.h): a heading with the
// file's name and the date, the line of --which (which file it will be, and
// the record that puts it there), and the file laid out as a caller's
// screen.
#pragma once

#include <ostream>
#include <string>

#include "engine/preview.h"
#include "platform/clock.h"

namespace kelpday {

// The page of the display file `shown` (its leaf name), which will hold
// p.content on `date`. Returns 0, or kExitFileError after saying on `err`
// why the file could not be read or the page written.
int preview_page(const DisplayPreview& p, const std::string& shown, const CivilDate& date,
                 std::ostream& out, std::ostream& err);

}  // namespace kelpday
