// Text for an HTML page: the system's names and messages, which are code
// page 437 bytes as the DOS programs stored them, as HTML text that shows
// them and can be nothing else.
//
// & < > " and ' become character references, so a text is safe in an
// element and in a quoted attribute alike; bytes 0x80-0xFF, the control
// bytes and 0x7F become their CP437 glyphs in UTF-8 (0x01 a smiling face,
// 0xCD a double line), since HTML takes no control characters as text.
//
//   append_html_text(page, "R&D <news>");   // "R&amp;D &lt;news&gt;"
#pragma once

#include <string>
#include <string_view>

namespace kelpday {

// Appends one CP437 byte as HTML text.
void append_html_char(std::string& out, unsigned char byte);
void append_html_text(std::string& out, std::string_view cp437);
std::string html_text(std::string_view cp437);

}  // namespace kelpday
