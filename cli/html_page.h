// The frame of kelpday's HTML pages (--agenda --html, --preview --html):
// one self-contained UTF-8 document, its style sheet inside, that a browser
// shows without a script and without asking the network for anything (its
// content security policy forbids both), so a sysop can open it from disk
// or publish it on the BBS's web page as it is.
//
//   std::string page;
//   append_page_head(page, "WELCOME.CLR on 2028-01-01", ".why{color:#555}");
//   append_file_screen(page, "KDAT\\WELC.C2");   // the file as a caller's screen
//   append_page_end(page);
#pragma once

#include <string>
#include <string_view>

namespace kelpday {

// The document up to <body>: its title (CP437, escaped here) and the screen
// style (screen_html.h) with `style` after it.
void append_page_head(std::string& out, std::string_view title, std::string_view style);
void append_page_end(std::string& out);

// The file `dos_name` laid out as a caller's screen (ansi_screen.h) in
// HTML; false, with the reason ("NAME: why"), when it cannot be read, and
// nothing appended.
bool append_file_screen(std::string& out, const std::string& dos_name, std::string& reason);

}  // namespace kelpday
