// What of a display file may reach a terminal: only what a screen shows.
//
// Display files are ANSI art that callers upload or others edit, and a
// terminal acts on more than colour: it sets its window title, writes the
// clipboard (OSC 52), switches screens, and answers queries (ESC[6n, ESC[c,
// DECRQSS) by typing the answer back as keyboard input. A TerminalFilter
// passes on, of the escape sequences, only colour and the cursor movements
// that ANSI art uses:
//
//   ESC [ P m   SGR, the colours       ESC [ P A/B/C/D  cursor up/down/right/left
//   ESC [ P H   CUP, ESC [ P f  HVP    ESC [ P J  ED,   ESC [ P K  EL
//   ESC [ s, ESC [ u, ESC 7, ESC 8     save and restore the cursor
//
// where P is digits and semicolons only (at most kMaxSequenceBytes bytes in
// all). Every other ESC is shown as the text "^[" and what follows it as
// text, so ESC]0;title^G reads "^[]0;title^G". CR, LF, TAB and BS pass;
// BEL, FF and the other control bytes the terminal would act on show in
// caret notation (^G, ^L, ^A, ^?).
//
// With `utf8` (the terminal's locale is UTF-8) the other bytes are code page
// 437 turned into UTF-8, so the PC's glyphs show (0x01 is a smiling face,
// as a caller's screen shows it) and no byte can be a C1 control. Without,
// printable ASCII and the bytes 0xA0-0xFF pass, and the 8-bit C1 controls
// 0x80-0x9F show as "<9B>" (so that no UTF-8 C1 character can be formed
// either).
//
// Feed the file in any pieces: a sequence split between pieces is judged
// whole. finish() ends the file and shows a sequence left open.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelpday {

class TerminalFilter {
 public:
  // An escape sequence longer than this is shown, not passed.
  static constexpr std::size_t kMaxSequenceBytes = 32;

  explicit TerminalFilter(bool utf8) : utf8_(utf8) {}

  // Appends to `out` what the terminal gets of the next piece of the file.
  void feed(std::string_view bytes, std::string& out);
  // Appends what is left: an escape sequence not finished, shown.
  void finish(std::string& out);

 private:
  void ordinary(unsigned char byte, std::string& out) const;
  void show_pending(std::string& out);

  bool utf8_;
  std::string pending_;  // an escape sequence begun and not yet judged
};

// The whole of `bytes` through one filter.
std::string filter_for_terminal(std::string_view bytes, bool utf8);

}  // namespace kelpday
