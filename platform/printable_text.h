// Text safe to show on a terminal or in a log line: every byte outside
// printable ASCII (a control character, DEL, any byte of 0x80 and above)
// shown as '?', so that names and text from outside cannot move the
// cursor or change the screen.
#pragma once

#include <string>
#include <string_view>

namespace kelpday {

// The byte itself when it is printable ASCII (0x20 to 0x7E), else '?'.
char printable_char(unsigned char c);

// The text with each byte as printable_char shows it.
std::string printable(std::string text);

// Appends text as printable() shows it.
void append_printable(std::string& out, std::string_view text);

}  // namespace kelpday
