// The screen of a display file that writes only text and colours: lines of
// CP437 text, CR and LF, SGR sequences of the 16 colours, bold, blink and
// reverse video, and the cursor-forward steps (ESC [ n C) that ANSI editors
// write for blanks. Most of a BBS's screens are such files, and they need
// no terminal emulator: their cells follow from the bytes in one pass.
//
// lay_out_sgr_screen gives the very cells that render_ansi's emulator
// gives such a file (ansi_screen.h): the terminal filter's glyphs, LF as a
// new line, the right edge wrapping with the cursor held in the last
// column until the next character. A file with anything else (another
// cursor movement, an erase, TAB, BS, a sequence the filter shows as text, an SGR
// parameter beyond those, a line written past the screen's last row)
// is left to the emulator.
//
//   AnsiScreen s;
//   if (!lay_out_sgr_screen(bytes, s)) s = render_ansi_emulated(bytes);
#pragma once

#include <string_view>

#include "platform/ansi_screen.h"

namespace kelpday {

// Lays `bytes` out into `screen` (rows and cells set anew); false, with
// `screen` unspecified, when the file needs the emulator.
bool lay_out_sgr_screen(std::string_view bytes, AnsiScreen& screen);

}  // namespace kelpday
