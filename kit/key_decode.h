// Terminal input bytes to BIOS key codes: a pure function, no terminal.
//
// decode_key looks at the bytes read so far and says what the first key is
// and how many bytes it took, or that the bytes may be the start of a longer
// sequence (more bytes are worth a short wait). A lone ESC is the Esc key
// once nothing more arrives: call decode_key again with at_end set.
//
// Understood: xterm, VT220, rxvt and Linux-console sequences for the cursor
// keys (normal and application mode), Home/End/Ins/Del/PgUp/PgDn, F1-F10,
// Ctrl-Home/Ctrl-End, Shift-Tab, the keypad in application mode (Grey +,
// Grey -, keypad Enter), mouse reports (X10 and SGR), and UTF-8 characters
// that CP437 has. Ctrl-C gives Ctrl-Break. ESC followed by a key is Alt with
// that key, as terminals send it (ESC x is Alt+X, 0x2D00; see
// bios_alt_key); ESC O and ESC [ with nothing after them are Alt+O and
// Alt+[. Before another ESC or a control character an ESC is Esc alone.
#pragma once

#include <cstddef>
#include <string_view>

#include "kit/key_source.h"

namespace kelpday::kit {

struct Decoded {
  enum Kind {
    kEvent,    // event holds a key or a mouse press; used bytes consumed
    kPartial,  // the bytes may be the start of a sequence: wait for more
    kSkip,     // used bytes mean nothing to the kit (mouse release, an
               // unknown sequence, a character CP437 lacks): drop them
  };
  Kind kind = kSkip;
  Event event;
  std::size_t used = 0;
};

// bytes must not be empty. With at_end, no more bytes are coming soon: a
// partial sequence is decoded as far as it goes (a lone ESC is Esc).
Decoded decode_key(std::string_view bytes, bool at_end = false);

}  // namespace kelpday::kit
