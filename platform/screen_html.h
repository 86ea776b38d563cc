// A caller's screen (ansi_screen.h) as HTML, for pages that a browser shows
// without a script or anything from the network: the cells in a <pre> of 80
// columns, each run of one attribute a <span> whose classes give the
// colours, the style sheet beside it.
//
// The 16 colours are the PC's (VGA) colours; the attribute's high bit is
// blink, a CSS animation; the characters are the CP437 glyphs in UTF-8, in
// a monospace font that has the box-drawing and block characters. Each
// row is one line of the <pre>, one cell a character wide; a span is an
// inline block of the line's height, so backgrounds of rows meet.
//
//   page += "<style>";  page += screen_style();  page += "</style>";
//   append_screen_html(page, render_ansi(bytes));
#pragma once

#include <string>
#include <string_view>

#include "platform/ansi_screen.h"

namespace kelpday {

// The CSS colour of a PC colour number 0-15 ("#AA0000" for 4, red).
std::string_view pc_colour_css(int colour);

// The style sheet of the screens: the class "screen" and the colour
// classes of its spans.
const std::string& screen_style();

// Appends the screen as <pre class="screen">: its rows up to the last one
// written, and never fewer than a screen's 25.
void append_screen_html(std::string& out, const AnsiScreen& screen);

}  // namespace kelpday
