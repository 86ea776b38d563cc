// The question popup: a yes-or-no question in a small box near the cursor,
// in the place and colours of the error popup, before a command does
// something that cannot be undone.
//
//   if (!question_popup("Delete record 003 WELCOME? (Y/N)")) return;
//
// Y (either case) answers yes; N and Esc answer no; any other key, Enter
// included, rings the bell and asks on, so a stray Enter does not answer.
// Keys typed ahead are dropped first. The cursor is put back where it was.
#pragma once

#include <string_view>

namespace kelpday::kit {

// true for yes. A box that does not fit or cannot be opened answers no.
bool question_popup(std::string_view question);

}  // namespace kelpday::kit
